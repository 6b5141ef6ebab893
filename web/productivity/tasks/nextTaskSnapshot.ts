// The day view of a list made from the view of the list before it, when the two lists differ
// in a few tasks next to each other (a change of one task, an added or a deleted one): each
// group is the one before with the changed stretch cut out and written again, found by binary
// search in task order, so that a change costs its tasks and not the list. Anything else (a
// turned day, many changes, tasks equal in order to the changed ones) builds the view whole.
import { addDays, startOfDay, type Instant } from "../../shared/day/calendarMath";
import { sameEnds } from "../../core/sameEnds";
import { isActiveTask, isDoneTask, type Task } from "./task";
import { compareTasks } from "./taskOrder";
import { buildTaskSnapshot, completionTime, type TaskSnapshot } from "./taskSnapshot";

// Past this many tasks changed, the view is built whole.
const FEW = 64;

type ListGroup = "active" | "today" | "overdue" | "later" | "unscheduled";
const LIST_GROUPS: readonly ListGroup[] = ["active", "today", "overdue", "later", "unscheduled"];

// Signals that the stretch cannot be placed by order alone.
class Ambiguous extends Error {}

const isCompletedListed = (task: Task) => !isActiveTask(task) && isDoneTask(task) && task.status !== "archived";

function groupsOf(task: Task, day: Instant): ListGroup[] {
  if (!isActiveTask(task)) return [];
  if (task.plannedDate === null) return ["active", "unscheduled"];
  const planned = startOfDay(task.plannedDate);
  return ["active", planned === day ? "today" : planned < day ? "overdue" : "later"];
}

// The first index of `group` (in task order) whose task `after` says comes after.
function firstAfter(group: readonly Task[], after: (task: Task) => boolean): number {
  let low = 0;
  let high = group.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (after(group[middle])) high = middle;
    else low = middle + 1;
  }
  return low;
}

// How many tasks of `group` stand in the list up to `last` (included).
function countThrough(group: readonly Task[], last: Task): number {
  const at = firstAfter(group, (task) => compareTasks(task, last) > 0);
  if (at > 0 && compareTasks(group[at - 1], last) === 0 && group[at - 1] !== last) throw new Ambiguous();
  return at;
}

// How many tasks of `group` stand in the list before `first`.
function countBefore(group: readonly Task[], first: Task): number {
  const at = firstAfter(group, (task) => compareTasks(task, first) >= 0);
  if (at < group.length && compareTasks(group[at], first) === 0 && group[at] !== first) throw new Ambiguous();
  return at;
}

// `tasks` in the order of the completed group (newest completion first) put into `into`.
function insertCompleted(into: Task[], tasks: readonly Task[]): void {
  for (const task of tasks) {
    const time = completionTime(task);
    const at = firstAfter(into, (other) => completionTime(other) < time);
    if (at > 0 && completionTime(into[at - 1]) === time) throw new Ambiguous();
    into.splice(at, 0, task);
  }
}

// `tasks` taken out of `from`, a list in the order of the completed group.
function removeCompleted(from: Task[], tasks: Iterable<Task>): void {
  for (const task of tasks) {
    const time = completionTime(task);
    let at = firstAfter(from, (other) => completionTime(other) <= time);
    while (at < from.length && from[at] !== task && completionTime(from[at]) === time) at += 1;
    if (from[at] === task) from.splice(at, 1);
  }
}

export function nextTaskSnapshot(before: TaskSnapshot, beforeTasks: readonly Task[], tasks: readonly Task[], now: Instant): TaskSnapshot {
  const day = startOfDay(now);
  const { head, tail } = sameEnds(beforeTasks, tasks);
  const gone = beforeTasks.slice(head, beforeTasks.length - tail);
  const came = tasks.slice(head, tasks.length - tail);
  if (day !== before.day || gone.length + came.length > FEW) return buildTaskSnapshot(tasks, now);
  try {
    return changed(before, day, gone, came, head > 0 ? beforeTasks[head - 1] : null, tail > 0 ? beforeTasks[beforeTasks.length - tail] : null, tasks);
  } catch (error) {
    if (error instanceof Ambiguous) return buildTaskSnapshot(tasks, now);
    throw error;
  }
}

// The view with the stretch `gone` of the list, between `last` and `first` (null at an end),
// written as `came`.
function changed(before: TaskSnapshot, day: Instant, gone: readonly Task[], came: readonly Task[], last: Task | null, first: Task | null, tasks: readonly Task[]): TaskSnapshot {
  const next: TaskSnapshot = { ...before };
  for (const name of LIST_GROUPS) {
    const incoming = came.filter((task) => groupsOf(task, day).includes(name));
    if (incoming.length === 0 && !gone.some((task) => groupsOf(task, day).includes(name))) continue;
    const group = before[name];
    const start = last === null ? 0 : countThrough(group, last);
    const end = first === null ? group.length : countBefore(group, first);
    next[name] = group.slice(0, start).concat(incoming, group.slice(end));
  }
  const doneGone = new Set(gone.filter(isCompletedListed));
  const doneCame = came.filter(isCompletedListed);
  if (doneGone.size > 0 || doneCame.length > 0) {
    next.completed = before.completed.slice();
    removeCompleted(next.completed, doneGone);
    insertCompleted(next.completed, doneCame);
    // Done today means completed today: those stand together in the completed group, newest first.
    const nextDay = addDays(day, 1);
    const from = firstAfter(next.completed, (task) => completionTime(task) < nextDay);
    const to = firstAfter(next.completed, (task) => completionTime(task) < day);
    next.completedToday = next.completed.slice(from, to).filter((task) => task.completedAt !== null);
  }
  next.byId = before.byId.with(gone, came, tasks);
  next.byDay = nextDays(before, next, gone, came);
  return next;
}

// The days of the changed tasks made again: their active tasks in list order, found by their
// planned time in the active group, then their done ones in the order of the completed group.
function nextDays(before: TaskSnapshot, next: TaskSnapshot, gone: readonly Task[], came: readonly Task[]): Map<Instant, Task[]> {
  const listed = (task: Task) => task.plannedDate !== null && (isActiveTask(task) || isCompletedListed(task));
  const days = new Set([...gone, ...came].filter(listed).map((task) => startOfDay(task.plannedDate as Instant)));
  if (days.size === 0) return before.byDay;
  const byDay = new Map(before.byDay);
  // The stretch of an active group planned on the day `key`.
  const ofDay = (active: readonly Task[], key: Instant): [number, number] => {
    const end = addDays(key, 1);
    return [
      firstAfter(active, (task) => task.plannedDate === null || task.plannedDate >= key),
      firstAfter(active, (task) => task.plannedDate === null || task.plannedDate >= end),
    ];
  };
  for (const key of days) {
    const [from, to] = ofDay(next.active, key);
    const [wasFrom, wasTo] = ofDay(before.active, key);
    const done = (before.byDay.get(key) ?? []).slice(wasTo - wasFrom);
    removeCompleted(done, gone.filter(isCompletedListed));
    insertCompleted(done, came.filter((task) => isCompletedListed(task) && startOfDay(task.plannedDate as Instant) === key));
    const list = next.active.slice(from, to).concat(done);
    if (list.length > 0) byDay.set(key, list);
    else byDay.delete(key);
  }
  return byDay;
}
