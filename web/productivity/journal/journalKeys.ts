// The journal's document and the documents it mirrors. Nothing else here: the page's entry
// reads these before any of the window's code is loaded.
export const MOMENTS_HISTORY_DOCUMENT = "qorvex.native.moments.history.v1";

// In the order a new journal folds them.
export const JOURNAL_SOURCES = [
  "qorvex.native.tasks.v1",
  "qorvex.native.focus.history.v1",
  "qorvex.native.focus.active.v1",
  "qorvex.native.habits.v1",
  "qorvex.native.habit.configurations.v1",
] as const;
