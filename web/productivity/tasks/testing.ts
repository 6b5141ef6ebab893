// What other features' tests use of the tasks feature: task records, a store of their own,
// and the pages' shared reset, seeding, linked device and confirm answers.
export { makeTask } from "./testTasks";
export { createTaskStore, TASKS_DOCUMENT } from "./taskStore";
export { answerConfirm, linkedDevice, resetPages, seedTasks, settle } from "./testPages";
