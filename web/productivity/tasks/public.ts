// What other features may use of the tasks feature: the task store and the task record with
// its document reader. Everything else is the feature's own.
export { TaskStore } from "./taskStore";
export { readTaskDocument, type Task } from "./task";
