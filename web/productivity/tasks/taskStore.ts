// The task list and its document. Every change goes through one commit: the changed task is
// moved to its place in the sorted list, the day view made from the one before, and the document saved unless
// the stored one could not be read (it then stays untouched on disk until a later load
// succeeds). The save's text is made once the page's current task has ended, once for a
// burst of changes, so the click that made a change is not held by serialising the list.
import { documents as mainDocuments, type KvDocumentClient } from "../../core/documents";
import { atTimeOfDay, startOfDay, type Instant } from "../../shared/day/calendarMath";
import { createStore, type Store } from "../../shared/kit/store";
import { inTaskOrder, withTaskAdded, withTaskReplaced } from "./taskOrder";
import { buildTaskSnapshot, type TaskSnapshot } from "./taskSnapshot";
import { nextTaskSnapshot } from "./nextTaskSnapshot";
import { listRecords } from "../../core/listRecords";
import { PieceText } from "../../core/pieceText";
import { forgetTaskText, prepareTaskTexts, readTaskText, rewriteFrom, rewriteSteps, taskTextFor } from "./taskText";
import {
  focusSecondsFromMinutes,
  instantOrNull,
  isDoneTask,
  isTaskPriority,
  isTaskStatus,
  plannedDay,
  readStoredTask,
  settleTask,
  tagOrDefault,
  titleOrDefault,
  type Task,
  type TaskPriority,
  type TaskStatus,
} from "./task";

export const TASKS_DOCUMENT = "qorvex.native.tasks.v1";
export const TASK_LOAD_ERROR = "workflow.loadError";
// From this many tasks on, the texts a save joins are made ahead, after the start.
const longList = 1000;

export interface TaskState {
  tasks: Task[];
  snapshot: TaskSnapshot;
  loadError: typeof TASK_LOAD_ERROR | null;
}

export interface NewTask {
  title: string;
  durationMinutes?: number;
  // Not given: today. Null: unscheduled.
  plannedDate?: Instant | null;
  plannedTime?: Instant | null;
  tag?: string;
  priority?: TaskPriority;
}

export interface TaskEdit {
  title: string;
  durationMinutes: number;
  plannedDate: Instant | null;
  plannedTime: Instant | null;
  tag: string;
  priority: TaskPriority;
  status: TaskStatus;
}

// What crediting a focus period reads of the focus session.
export interface CreditedFocusSession {
  id: string;
  taskID?: string | null;
}

// The device lines of the task pages and the editor. The device session implements them; a
// line it cannot send is dropped.
export interface TaskDeviceLines {
  // Whether the write cue went out (not during a focus session, not twice).
  beginTaskWrite(focusActive: boolean): boolean;
  endTaskWrite(): void;
  completeTaskWrite(task: Pick<Task, "deviceDisplayTitle">): void;
  sendTaskDone(task: Pick<Task, "deviceDisplayTitle">): void;
  sendTaskDeleted(task: Pick<Task, "deviceDisplayTitle">): void;
}

// The moments journal's record of the focus periods already credited to their tasks.
export interface AppliedFocusSessions {
  hasAppliedFocusSession(sessionId: string): boolean;
}

export interface TaskStoreLinks {
  device: TaskDeviceLines | null;
  journal: AppliedFocusSessions | null;
}

export interface TaskStoreEnvironment {
  documents: Pick<KvDocumentClient, "readText" | "stored" | "saveText" | "saveSoon" | "adopt" | "rewrite">;
  now?: () => Instant;
  newId?: () => string;
}

export interface TaskActions {
  init(): void;
  reload(): void;
  // Rebuilds the day view when forced or when the day has turned.
  refreshDay(force?: boolean): void;
  openTasks(): Task[];
  nextBestTask(): Task | null;
  addTask(task: NewTask): Task;
  updateTask(id: string, edit: TaskEdit): void;
  rescheduleTask(id: string, day: Instant | null): void;
  completeTask(task: Pick<Task, "id">): void;
  restoreTask(task: Pick<Task, "id">): void;
  deleteTask(task: Pick<Task, "id">): void;
  markFocusStarted(id: string | null): void;
  // Credits a completed focus period to its task, at most once per session.
  recordCompletedFocus(session: CreditedFocusSession, seconds: number): void;

  // What the pages and the editor do, with the device lines that go with them.
  // The editor for a new task opens; answers whether a write was begun on the device.
  beginNewTask(focusActive: boolean): boolean;
  // The editor for a new task closes without saving.
  cancelNewTask(writeBegun: boolean): void;
  // Saves a new task and announces it; refused (null) while the stored list is unreadable.
  saveNewTask(task: NewTask): Task | null;
  completeFromRow(task: Pick<Task, "id">): void;
  deleteFromRow(task: Pick<Task, "id">): void;

  // Plugs in the device session and the moments journal when they exist.
  link(links: Partial<TaskStoreLinks>): void;
}

export type TaskStoreApi = Store<TaskState> & TaskActions;

export function selectOpenTasks(state: TaskState): Task[] {
  return state.snapshot.active;
}

export function selectNextBestTask(state: TaskState): Task | null {
  const { today, overdue, later, unscheduled } = state.snapshot;
  return today[0] ?? overdue[0] ?? later[0] ?? unscheduled[0] ?? null;
}

export function initialTaskState(now: Instant = Date.now()): TaskState {
  return { tasks: [], snapshot: buildTaskSnapshot([], now), loadError: null };
}

function randomId(): string {
  return crypto.randomUUID();
}

export function createTaskStore(env: TaskStoreEnvironment): TaskStoreApi {
  const now = env.now ?? Date.now;
  const newId = env.newId ?? randomId;
  const links: TaskStoreLinks = { device: null, journal: null };
  const store = createStore<TaskState>(() => initialTaskState(now()));

  // Takes a list already in task order.
  function commit(sorted: Task[], focusSessionId?: string): void {
    const { tasks, snapshot } = store.getState();
    store.setState({ tasks: sorted, snapshot: nextTaskSnapshot(snapshot, tasks, sorted, now()) });
    if (store.getState().loadError !== null) return;
    // The journal is told which focus period a save credits, with that save's own text.
    const text = () => taskTextFor(env.documents.stored(TASKS_DOCUMENT), sorted);
    if (focusSessionId !== undefined) env.documents.saveText(TASKS_DOCUMENT, text(), focusSessionId);
    else env.documents.saveSoon(TASKS_DOCUMENT, text);
  }

  function listed(id: string): Task | undefined {
    return store.getState().snapshot.byId.get(id);
  }

  // Applies a change to a copy of one listed task; nothing happens for an unknown id.
  function change(id: string, apply: (task: Task) => Task | null, focusSessionId?: string): Task | null {
    const tasks = store.getState().tasks;
    const index = tasks.findIndex((task) => task.id === id);
    if (index < 0) return null;
    const changed = apply({ ...tasks[index] });
    if (!changed) return null;
    const settled = settleTask(changed);
    commit(withTaskReplaced(tasks, index, settled), focusSessionId);
    return settled;
  }

  function init(): void {
    const at = now();
    const text = env.documents.readText(TASKS_DOCUMENT);
    const read = text === undefined ? [] : readTaskText(text, { now: at, newId });
    const tasks = read === null ? [] : inTaskOrder(read);
    store.setState({
      tasks,
      snapshot: buildTaskSnapshot(tasks, at),
      loadError: read === null ? TASK_LOAD_ERROR : null,
    });
    // A long list is held in pieces once its texts are made, if nothing changed it since.
    if (tasks.length >= longList) {
      prepareTaskTexts(tasks, (pieces) => {
        if (store.getState().tasks !== tasks) return;
        void env.documents.adopt(TASKS_DOCUMENT, pieces).then((taken) => {
          if (!taken && typeof text === "string" && read !== null) void rewriteOlderText(text, read, tasks);
        });
      });
    }
  }

  // A text this version would not have written (an older version's order or fields) is
  // rewritten as this version's once after the start, a batch of tasks at a time, so that
  // the first change is written as its own few edits, not as the whole list. A change made
  // meanwhile is written at once into the step on disk (see `taskTextFor`), which ends the
  // rewrite; it goes on from the text the change made.
  async function rewriteOlderText(text: string, read: Task[], tasks: Task[]): Promise<void> {
    const records = await listRecords(text);
    let rewrite = records === null ? null : await rewriteSteps(text, records, read, tasks);
    if (rewrite === null || store.getState().tasks !== tasks) return;
    if (!(await env.documents.adopt(TASKS_DOCUMENT, rewrite.from))) return;
    while (rewrite !== null && !(await env.documents.rewrite(TASKS_DOCUMENT, rewrite.from, rewrite.steps))) {
      const stored = env.documents.stored(TASKS_DOCUMENT);
      // Only a text a change made goes on; a rewrite refused for any other reason ends here.
      rewrite = stored instanceof PieceText && stored !== rewrite.from ? await rewriteFrom(stored) : null;
    }
    // The list and the journal's copy of it are this version's text now: the older text is nobody's.
    if (rewrite !== null) forgetTaskText(text);
  }

  function addTask(input: NewTask): Task {
    const at = now();
    const tasks = store.getState().tasks;
    const smallest = tasks.reduce((least, task) => Math.min(least, task.sortOrder), tasks.length === 0 ? 0 : Infinity);
    const task = settleTask(
      readStoredTask(
        {
          id: newId(),
          title: input.title,
          focusDurationSec: focusSecondsFromMinutes(input.durationMinutes),
          plannedDate: input.plannedDate === undefined ? startOfDay(at) : input.plannedDate,
          plannedTime: input.plannedTime ?? null,
          tag: typeof input.tag === "string" ? input.tag.trim() : undefined,
          status: "open",
          priority: input.priority,
          isCompleted: false,
          createdAt: at,
          updatedAt: at,
          sortOrder: smallest - 1,
        },
        { now: at, newId },
      ),
    );
    commit(withTaskAdded(tasks, task));
    return task;
  }

  function updateTask(id: string, edit: TaskEdit): void {
    const at = now();
    change(id, (task) => {
      const status = isTaskStatus(edit.status) ? edit.status : task.status;
      const completed = status === "completed";
      return {
        ...task,
        title: titleOrDefault(edit.title),
        focusDurationSec: focusSecondsFromMinutes(edit.durationMinutes),
        plannedDate: edit.plannedDate === null ? null : plannedDay(edit.plannedDate),
        plannedTime: instantOrNull(edit.plannedTime),
        tag: tagOrDefault(typeof edit.tag === "string" ? edit.tag.trim() : edit.tag),
        priority: isTaskPriority(edit.priority) ? edit.priority : task.priority,
        status,
        isCompleted: completed,
        completedAt: completed ? (task.completedAt ?? (isDoneTask(task) ? null : at)) : null,
        updatedAt: at,
      };
    });
  }

  function rescheduleTask(id: string, day: Instant | null): void {
    if (store.getState().loadError !== null) return;
    const at = now();
    change(id, (task) => {
      const plannedDate = day === null ? null : plannedDay(day);
      let plannedTime: Instant | null = null;
      if (plannedDate !== null && task.plannedTime !== null) {
        const time = new Date(task.plannedTime);
        plannedTime = atTimeOfDay(plannedDate, time.getHours(), time.getMinutes());
      }
      return { ...task, plannedDate, plannedTime, updatedAt: at };
    });
  }

  function completeTask(target: Pick<Task, "id">): Task | null {
    const at = now();
    return change(target.id, (task) =>
      task.isCompleted ? null : { ...task, status: "completed", isCompleted: true, completedAt: at, updatedAt: at },
    );
  }

  function deleteTask(target: Pick<Task, "id">): Task | null {
    const task = listed(target.id);
    if (!task) return null;
    commit(store.getState().tasks.filter((other) => other.id !== task.id));
    return task;
  }

  function recordCompletedFocus(session: CreditedFocusSession, seconds: number): void {
    const taskId = session.taskID;
    if (!taskId || store.getState().loadError !== null) return;
    if (links.journal?.hasAppliedFocusSession(session.id)) return;
    const at = now();
    const credit = Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
    change(
      taskId,
      (task) => ({
        ...task,
        focusedSeconds: task.focusedSeconds + credit,
        focusSessionCount: task.focusSessionCount + 1,
        lastFocusedAt: at,
        // An archived task stays archived: crediting time must not bring it back.
        status: task.isCompleted || task.status === "archived" ? task.status : "inProgress",
        updatedAt: at,
      }),
      session.id,
    );
  }

  const actions: TaskActions = {
    init,
    reload: init,
    refreshDay(force = false) {
      const { tasks, snapshot } = store.getState();
      const at = now();
      if (force || snapshot.day !== startOfDay(at)) store.setState({ snapshot: buildTaskSnapshot(tasks, at) });
    },
    openTasks: () => selectOpenTasks(store.getState()),
    nextBestTask: () => selectNextBestTask(store.getState()),
    addTask,
    updateTask,
    rescheduleTask,
    completeTask(task) {
      completeTask(task);
    },
    restoreTask(target) {
      const at = now();
      change(target.id, (task) => ({
        ...task,
        status: task.focusSessionCount > 0 ? "inProgress" : "open",
        isCompleted: false,
        completedAt: null,
        updatedAt: at,
      }));
    },
    deleteTask(task) {
      deleteTask(task);
    },
    markFocusStarted(id) {
      if (id === null) return;
      const at = now();
      change(id, (task) => ({
        ...task,
        status: task.status === "open" ? "inProgress" : task.status,
        lastFocusedAt: at,
        updatedAt: at,
      }));
    },
    recordCompletedFocus,

    beginNewTask(focusActive) {
      return links.device?.beginTaskWrite(focusActive) ?? false;
    },
    cancelNewTask(writeBegun) {
      if (writeBegun) links.device?.endTaskWrite();
    },
    saveNewTask(input) {
      if (store.getState().loadError !== null) {
        links.device?.endTaskWrite();
        return null;
      }
      const task = addTask(input);
      links.device?.completeTaskWrite(task);
      return task;
    },
    completeFromRow(target) {
      const task = completeTask(target);
      if (task) links.device?.sendTaskDone(task);
    },
    deleteFromRow(target) {
      const task = deleteTask(target);
      if (task) links.device?.sendTaskDeleted(task);
    },

    link(next) {
      Object.assign(links, next);
    },
  };
  return Object.assign(store, actions);
}

// What other features use of the tasks: the records, how a stored list is read, and the day view.
export type { Task, TaskPriority, TaskStatus } from "./task";
export { readTaskDocument } from "./task";
export type { TaskSnapshot } from "./taskSnapshot";

// The main window's tasks.
export const TaskStore: TaskStoreApi = createTaskStore({ documents: mainDocuments });
