// What other features may use of the moments journal: the main window's journal and the
// records its readers (statistics, moments) compute from. A name another feature needs is
// re-exported here, and only here.
export { momentsJournal } from "./momentsJournal";
export { MILESTONES, TASKS_SOURCE } from "./momentsHistory";
export type { HabitDay, Milestone, MomentsHistory } from "./momentsHistory";
