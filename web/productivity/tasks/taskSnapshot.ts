// The day view of the task list at one instant, which the task pages group by. It is made
// again after every change of the list (from the one before: see nextTaskSnapshot) and when
// the day turns.
import { addDays, startOfDay, type Instant } from "../../shared/day/calendarMath";
import { isActiveTask, isDoneTask, type Task } from "./task";
import { TaskIndex } from "./taskIndex";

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
  byId: TaskIndex;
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

export function completionTime(task: Task): Instant {
  return task.completedAt ?? task.updatedAt;
}

export function buildTaskSnapshot(tasks: readonly Task[], now: Instant): TaskSnapshot {
  const day = startOfDay(now);
  const nextDay = addDays(day, 1);
  // Many tasks share a planned day: each distinct instant is turned into its day once.
  const days = new Map<Instant, Instant>();
  const dayOf = (instant: Instant) => {
    let start = days.get(instant);
    if (start === undefined) {
      start = startOfDay(instant);
      days.set(instant, start);
    }
    return start;
  };
  const active: Task[] = [];
  const completed: Task[] = [];
  const today: Task[] = [];
  const overdue: Task[] = [];
  const later: Task[] = [];
  const unscheduled: Task[] = [];
  for (const task of tasks) {
    if (isActiveTask(task)) {
      active.push(task);
      if (task.plannedDate === null) unscheduled.push(task);
      else {
        const planned = dayOf(task.plannedDate);
        (planned === day ? today : planned < day ? overdue : later).push(task);
      }
    } else if (isDoneTask(task) && task.status !== "archived") completed.push(task);
  }
  completed.sort((a, b) => completionTime(b) - completionTime(a));
  const byDay = new Map<Instant, Task[]>();
  const addToDay = (task: Task) => {
    if (task.plannedDate === null) return;
    const key = dayOf(task.plannedDate);
    const list = byDay.get(key);
    if (list) list.push(task);
    else byDay.set(key, [task]);
  };
  active.forEach(addToDay);
  completed.forEach(addToDay);
  return {
    day,
    active,
    completed,
    today,
    overdue,
    later,
    unscheduled,
    // The day is [day, nextDay): no instant of it needs turning into its day.
    completedToday: completed.filter((task) => task.completedAt !== null && task.completedAt >= day && task.completedAt < nextDay),
    byId: TaskIndex.of(tasks),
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
