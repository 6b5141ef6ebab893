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

// The list in task order: the list itself when it already is, as a saved list is, else a
// sorted copy. A stable sort leaves an ordered list as it is, so both give the same order.
export function inTaskOrder(tasks: Task[]): Task[] {
  for (let i = 1; i < tasks.length; i++) if (compareTasks(tasks[i - 1], tasks[i]) > 0) return sortTasks(tasks);
  return tasks;
}

// The first index of `tasks` (in task order) whose task does not come before `task`, and the
// first that comes after it: equal tasks lie between the two.
function equalRange(tasks: readonly Task[], task: Task): [number, number] {
  const bound = (after: (order: number) => boolean) => {
    let low = 0;
    let high = tasks.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (after(compareTasks(tasks[middle], task))) high = middle;
      else low = middle + 1;
    }
    return low;
  };
  return [bound((order) => order >= 0), bound((order) => order > 0)];
}

// The list in task order with `task` added ahead of the tasks equal to it, as sorting it
// placed first would give.
export function withTaskAdded(tasks: readonly Task[], task: Task): Task[] {
  const next = tasks.slice();
  next.splice(equalRange(tasks, task)[0], 0, task);
  return next;
}

// The list in task order with the task at `index` replaced by `task` and moved to its place;
// among equal tasks it keeps its rank, as a stable sort of the changed list would give.
export function withTaskReplaced(tasks: readonly Task[], index: number, task: Task): Task[] {
  const next = tasks.slice();
  next.splice(index, 1);
  const [first, end] = equalRange(next, task);
  next.splice(Math.min(Math.max(index, first), end), 0, task);
  return next;
}
