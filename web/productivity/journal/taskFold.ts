// Folding a change of the task list into the journal's task events: a completion or a
// reopening becomes an event, and the events and focus sessions of tasks no longer listed
// go. A year of tasks is tens of thousands of them, so a change is folded by what changed: the
// last fold is remembered, and a list that differs from its list in a few places (by identity)
// walks only those, while the journal still holds what that fold left.
import type { DocText } from "../../core/pieceText";
import { sameEnds } from "../../core/sameEnds";
import type { FocusSession } from "../focus/public";
import { readTaskText, type Task } from "../tasks/public";
import { TASKS_SOURCE, taskEventId, type MomentsHistory, type TaskEvent } from "./momentsHistory";

export interface TaskFoldContext {
  now: number;
  newId: () => string;
}

// A session that names a task no longer listed forgets it, titles included.
export function stripDeletedTask(session: FocusSession, ids: ReadonlySet<string> | null): FocusSession {
  if (ids === null || session.taskID === null || ids.has(session.taskID)) return session;
  return {
    ...session,
    taskID: null,
    subtaskID: null,
    subtaskTitle: null,
    taskTitle: "",
    displayTitle: "",
    deviceDisplayTitleSnapshot: "",
  };
}

// What a fold left: the list, its tasks' ids, the journal's events (every one of a listed task)
// and focus sessions (none naming a task not listed) as copies, and the events' ids.
interface Fold {
  readonly tasks: readonly Task[];
  readonly ids: Set<string>;
  readonly events: readonly TaskEvent[];
  readonly focus: readonly FocusSession[];
  readonly known: Set<string>;
}

let last: Fold | null = null;

// Beyond this many tasks between the ends both lists share, the change is folded whole.
const FEW = 256;

const sameElements = <T>(a: readonly T[], b: readonly T[]) => a.length === b.length && a.every((value, i) => value === b[i]);

function remember(journal: MomentsHistory, tasks: readonly Task[], ids: Set<string>, known: Set<string>): void {
  last = { tasks, ids, events: journal.taskEvents.slice(), focus: journal.focus.slice(), known };
}

// Remembers the journal's task list as folded when the journal holds what a fold of it would
// leave, so that the first change after the start is folded by what it changed too.
export function prepareTaskFold(journal: MomentsHistory, context: TaskFoldContext): void {
  const tasks = readTaskText(journal.sources[TASKS_SOURCE], context);
  if (tasks === null) return;
  const ids = new Set(tasks.map((task) => task.id));
  const folded = journal.taskEvents.every((event) => ids.has(event.taskID)) && journal.focus.every((session) => stripDeletedTask(session, ids) === session);
  if (folded) remember(journal, tasks, ids, new Set(journal.taskEvents.map((event) => event.id)));
}

// The events of the tasks whose completion changed; with `initial`, of every task's completion.
export function foldTasks(journal: MomentsHistory, tasks: Task[], previousText: DocText | undefined, initial: boolean, context: TaskFoldContext): void {
  const previousTasks = readTaskText(previousText, context) ?? [];
  const fold = last;
  last = null;
  let range = { head: 0, tail: 0 };
  const byChange =
    !initial &&
    fold !== null &&
    fold.tasks === previousTasks &&
    tasks.length + previousTasks.length - 2 * (range = sameEnds(previousTasks, tasks)).head - 2 * range.tail <= FEW &&
    sameElements(fold.events, journal.taskEvents) &&
    sameElements(fold.focus, journal.focus);
  let ids: Set<string>;
  let known: Set<string>;
  let changed: readonly Task[];
  let previous: Map<string, Task>;
  if (byChange && fold !== null) {
    const gone = previousTasks.slice(range.head, previousTasks.length - range.tail);
    changed = tasks.slice(range.head, tasks.length - range.tail);
    previous = new Map(gone.map((task) => [task.id, task]));
    ({ ids, known } = fold);
    const kept = new Set(changed.map((task) => task.id));
    const removed = gone.filter((task) => !kept.has(task.id));
    for (const task of removed) ids.delete(task.id);
    for (const task of changed) ids.add(task.id);
    if (removed.length > 0) {
      journal.taskEvents = journal.taskEvents.filter((event) => ids.has(event.taskID));
      journal.focus = journal.focus.map((session) => stripDeletedTask(session, ids));
      known = new Set(journal.taskEvents.map((event) => event.id));
    }
  } else {
    ids = new Set(tasks.map((task) => task.id));
    journal.taskEvents = journal.taskEvents.filter((event) => ids.has(event.taskID));
    journal.focus = journal.focus.map((session) => stripDeletedTask(session, ids));
    changed = tasks;
    previous = new Map(previousTasks.map((task) => [task.id, task]));
    known = new Set(journal.taskEvents.map((event) => event.id));
  }
  const add = (event: TaskEvent) => {
    if (known.has(event.id)) return;
    known.add(event.id);
    journal.taskEvents.push(event);
  };
  for (const task of changed) {
    const before = previous.get(task.id);
    const completion = before === undefined
      ? task.isCompleted || task.completedAt !== null
      : before.isCompleted !== task.isCompleted || before.completedAt !== task.completedAt;
    if (!initial && !completion) continue;
    if (task.isCompleted && task.completedAt !== null && task.completedAt <= context.now) {
      const date = task.completedAt;
      add({ id: taskEventId(task.id, "complete", date), taskID: task.id, date, kind: "complete", baseline: initial });
    } else if (before?.isCompleted) {
      const date = task.updatedAt;
      add({ id: taskEventId(task.id, "reopen", date), taskID: task.id, date, kind: "reopen", baseline: false });
    }
  }
  remember(journal, tasks, ids, known);
}
