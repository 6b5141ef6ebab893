// What other features' tests use of the focus feature: a timer of their own, its active and
// history documents, and the state a reset puts the shared timer back to.
export { createFocusTimer } from "./focusTimer";
export { FOCUS_ACTIVE_DOCUMENT, FOCUS_HISTORY_DOCUMENT, initialFocusState } from "./focusState";
