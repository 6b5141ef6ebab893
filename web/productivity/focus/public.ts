// What other features may use of the focus feature: the timer's store and whether a session
// is under way, and the session record with its pure readers. Everything else is the feature's own.
export { FocusTimer } from "./focusTimer";
export { selectActive } from "./focusState";
export {
  clampDailyGoal,
  consistentFocusSeconds,
  dailyFocusProgress,
  FREE_FOCUS_TITLE,
  readFocusHistory,
  readFocusSession,
  type FocusSession,
} from "./focusSession";
