// What other features' tests use of the tasks feature: task records and their text, a store of their own,
// and the pages' shared reset, seeding, linked device and confirm answers.
export { makeTask } from "./testTasks";
export { taskDocumentText } from "./taskText";
export { createTaskStore, TASKS_DOCUMENT } from "./taskStore";
export { answerConfirm, linkedDevice, resetPages, seedTasks, settle } from "./testPages";
