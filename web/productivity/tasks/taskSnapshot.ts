// The day view of the task list at one instant, which the task pages group by. It is rebuilt
// after every change of the list and when the day turns.
import { startOfDay, type Instant } from "../../shared/day/dates";
import { isActiveTask, isDoneTask, type Task } from "./task";

export interface TaskSnapshot {
  day: Instant;
  // Open or in progress and not completed, in list order.
  active: Task[];
  // Done and not archived, newest completion first.
  completed: Task[];
  today: Task[];
  overdue: Task[];
  later: Task[];
  unscheduled: Task[];
  completedToday: Task[];
  // Every task of the list, archived ones too.
  byId: Map<string, Task>;
  // Per planned day: its active tasks in list order, then its done ones in the order of
  // `completed`. Unscheduled tasks are in no entry.
  byDay: Map<Instant, Task[]>;
}

export type TaskFilter = "active" | "all" | "completed";
export type TaskGroupName = "overdue" | "today" | "later" | "unscheduled" | "completed";

export interface TaskGroup {
  name: TaskGroupName;
  tasks: Task[];
}

function completionTime(task: Task): Instant {
  return task.completedAt ?? task.updatedAt;
}

export function buildTaskSnapshot(tasks: readonly Task[], now: Instant): TaskSnapshot {
  const day = startOfDay(now);
  const active = tasks.filter(isActiveTask);
  const completed = tasks
    .filter((task) => isDoneTask(task) && task.status !== "archived")
    .sort((a, b) => completionTime(b) - completionTime(a));
  const byDay = new Map<Instant, Task[]>();
  for (const task of [...active, ...completed]) {
    if (task.plannedDate === null) continue;
    const key = startOfDay(task.plannedDate);
    const list = byDay.get(key);
    if (list) list.push(task);
    else byDay.set(key, [task]);
  }
  return {
    day,
    active,
    completed,
    today: active.filter((task) => task.plannedDate !== null && startOfDay(task.plannedDate) === day),
    overdue: active.filter((task) => task.plannedDate !== null && startOfDay(task.plannedDate) < day),
    later: active.filter((task) => task.plannedDate !== null && startOfDay(task.plannedDate) > day),
    unscheduled: active.filter((task) => task.plannedDate === null),
    completedToday: completed.filter((task) => task.completedAt !== null && startOfDay(task.completedAt) === day),
    byId: new Map(tasks.map((task) => [task.id, task])),
    byDay,
  };
}

// The tasks planned on the day of an instant.
export function tasksOfDay(snapshot: TaskSnapshot, instant: Instant): Task[] {
  return snapshot.byDay.get(startOfDay(instant)) ?? [];
}

const GROUP_ORDER: readonly TaskGroupName[] = ["overdue", "today", "later", "unscheduled", "completed"];

function shownBy(filter: TaskFilter, group: TaskGroupName): boolean {
  if (filter === "all") return true;
  return filter === "completed" ? group === "completed" : group !== "completed";
}

// The groups of the task list for a filter and a search text; empty groups are left out.
export function taskGroups(snapshot: TaskSnapshot, filter: TaskFilter, search: string): TaskGroup[] {
  const needle = search.trim().toLocaleLowerCase();
  const matches = (task: Task) => needle === "" || task.title.toLocaleLowerCase().includes(needle);
  return GROUP_ORDER.filter((name) => shownBy(filter, name))
    .map((name) => ({ name, tasks: snapshot[name].filter(matches) }))
    .filter((group) => group.tasks.length > 0);
}
