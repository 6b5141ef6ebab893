// What other features' tests use of the moments journal: its records and a journal of
// their own over a test document client.
export { MomentsJournal } from "./momentsJournal";
export { emptyJournal, MOMENTS_HISTORY_DOCUMENT, TASKS_SOURCE, type MomentsHistory } from "./momentsHistory";
export { focusSession, habitDay, journalWith, local, taskRecord } from "./testJournal";
