// The one order of the task list: planned day, then time of day, priority, the manual order
// key and creation. The list is always kept in it.
import { priorityRank, type Task } from "./task";

function nullsLast(a: number | null, b: number | null): number {
  if (a === b) return 0;
  if (a === null) return 1;
  if (b === null) return -1;
  return a - b;
}

export function compareTasks(a: Task, b: Task): number {
  return (
    nullsLast(a.plannedDate, b.plannedDate) ||
    // Two times are compared; otherwise a task with a time comes first.
    nullsLast(a.plannedTime, b.plannedTime) ||
    priorityRank(b.priority) - priorityRank(a.priority) ||
    a.sortOrder - b.sortOrder ||
    a.createdAt - b.createdAt
  );
}

// A sorted copy; equal tasks keep their order.
export function sortTasks(tasks: readonly Task[]): Task[] {
  return [...tasks].sort(compareTasks);
}
