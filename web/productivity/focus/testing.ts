// What other features' tests use of the focus feature: a timer of their own, its history
// document, and the state a reset puts the shared timer back to.
export { createFocusTimer } from "./focusTimer";
export { FOCUS_HISTORY_DOCUMENT, initialFocusState } from "./focusState";
