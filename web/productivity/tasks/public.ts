// What other features may use of the tasks feature: the task store, the task record with its
// document reader, and what the focus timer is linked to. Everything else is the feature's own.
export { TaskStore } from "./taskStore";
export { focusTasks } from "./focusTasks";
export { readTaskDocument, type Task } from "./task";
export { readTaskText } from "./taskText";
