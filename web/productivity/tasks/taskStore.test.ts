import { native } from "../../test/desktop";
import { beforeEach, describe, expect, it } from "vitest";
import { waitFor } from "../../test/patience";
import { KvDocumentClient, type DocumentJournal } from "../../core/documents";
import type { Task } from "./task";
import { createTaskStore, TASKS_DOCUMENT, type TaskDeviceLines, type TaskEdit } from "./taskStore";
import { local } from "./testTasks";

const NOW = local(2026, 3, 10, 15, 30);
const TODAY = local(2026, 3, 10);

class FakeDeviceLines implements TaskDeviceLines {
  calls: string[] = [];
  beginAnswer = true;
  beginTaskWrite(focusActive: boolean) {
    this.calls.push(`begin ${focusActive}`);
    return this.beginAnswer;
  }
  endTaskWrite() {
    this.calls.push("end");
  }
  completeTaskWrite(task: Pick<Task, "deviceDisplayTitle">) {
    this.calls.push(`complete ${task.deviceDisplayTitle}`);
  }
  sendTaskDone(task: Pick<Task, "deviceDisplayTitle">) {
    this.calls.push(`done ${task.deviceDisplayTitle}`);
  }
  sendTaskDeleted(task: Pick<Task, "deviceDisplayTitle">) {
    this.calls.push(`deleted ${task.deviceDisplayTitle}`);
  }
}

beforeEach(() => {
  native.reset();
  native.answer("kv_set", null).answer("kv_remove", null);
});

// The real document client over the fake program, holding the given task document text.
async function setUp(stored?: string) {
  native.answerOnce("kv_load_all", stored === undefined ? {} : { [TASKS_DOCUMENT]: stored });
  const documents = new KvDocumentClient({ sleep: async () => undefined });
  await documents.init();
  native.reset();
  native.answer("kv_set", null).answer("kv_remove", null);
  let clock = NOW;
  let ids = 0;
  const store = createTaskStore({ documents, now: () => clock, newId: () => `t${++ids}` });
  const device = new FakeDeviceLines();
  store.link({ device });
  store.init();
  return {
    store,
    documents,
    device,
    setNow(instant: number) {
      clock = instant;
    },
    // Every task document the program was asked to write, parsed.
    async written(): Promise<unknown[]> {
      await documents.flush();
      return native
        .callsOf("kv_set")
        .filter((args) => args.key === TASKS_DOCUMENT)
        .map((args) => JSON.parse(args.value as string) as unknown);
    },
  };
}

const stored = (tasks: Array<Record<string, unknown>>) => JSON.stringify(tasks);
const titles = (tasks: Task[]) => tasks.map((task) => task.title);

describe("loading", () => {
  it("reads, repairs and sorts the stored list without writing it back", async () => {
    const { store, written } = await setUp(
      stored([
        { id: "b", title: "Later", plannedDate: local(2026, 3, 12), createdAt: 1 },
        { id: "a", title: "First", plannedDate: local(2026, 3, 11, 8), focusDurationSec: "x", createdAt: 1 },
      ]),
    );
    const { tasks, loadError, snapshot } = store.getState();
    expect(loadError).toBeNull();
    expect(tasks.map((task) => [task.id, task.plannedDate, task.focusDurationSec])).toEqual([
      ["a", local(2026, 3, 11), 1500],
      ["b", local(2026, 3, 12), 1500],
    ]);
    expect(snapshot.later).toHaveLength(2);
    expect(await written()).toEqual([]);
  });

  it("starts empty without a document", async () => {
    const { store } = await setUp();
    expect(store.getState()).toMatchObject({ tasks: [], loadError: null });
  });

  it.each([
    ["not JSON", "[{"],
    ["not a list", '{"id": "a"}'],
    ["a null entry", '[{"id": "a"}, null]'],
  ])("keeps a document that is %s untouched, changing only the list in memory", async (_name, text) => {
    const { store, written, documents } = await setUp(text);
    expect(store.getState()).toMatchObject({ tasks: [], loadError: "workflow.loadError" });
    const task = store.addTask({ title: "In memory" });
    store.updateTask(task.id, { ...edit, title: "Still in memory" });
    store.completeTask(task);
    expect(titles(store.getState().tasks)).toEqual(["Still in memory"]);
    expect(await written()).toEqual([]);
    expect(documents.text(TASKS_DOCUMENT)).toBe(text);
    expect(native.commands().filter((command) => command.startsWith("kv_"))).toEqual([]);
  });

  it("clears the load error once a retry reads the list", async () => {
    const { store, documents } = await setUp("[null]");
    documents.put(TASKS_DOCUMENT, stored([{ id: "a", title: "Back" }]));
    store.reload();
    expect(store.getState().loadError).toBeNull();
    expect(titles(store.getState().tasks)).toEqual(["Back"]);
  });
});

describe("persistence", () => {
  it("reads back in a new session exactly what the last one saved", async () => {
    const first = await setUp();
    first.store.addTask({ title: "Write", durationMinutes: 50, tag: "Study", priority: "high" });
    const done = first.store.addTask({ title: "Call", plannedDate: null, plannedTime: local(2026, 3, 10, 9) });
    first.store.completeTask(done);
    const saved = await first.written();
    const second = await setUp(JSON.stringify(saved.at(-1)));
    expect(second.store.getState().tasks).toEqual(first.store.getState().tasks);
    expect(saved.at(-1)).toEqual(first.store.getState().tasks);
  });
});

const edit: TaskEdit = {
  title: "Edited",
  durationMinutes: 30,
  plannedDate: local(2026, 3, 12, 18),
  plannedTime: local(2026, 3, 12, 18, 15),
  tag: " Qorvex ",
  priority: "low",
  status: "open",
};

describe("adding", () => {
  it.each([
    ["an empty list", [], -1],
    ["a list whose smallest key is -5", [{ id: "x", sortOrder: -5 }, { id: "y", sortOrder: 3 }], -6],
  ])("puts a new task in front of %s", async (_name, tasks, sortOrder) => {
    const { store } = await setUp(stored(tasks));
    expect(store.addTask({ title: "New" }).sortOrder).toBe(sortOrder);
  });

  it.each([
    [0, 60],
    [300, 14400],
    [25.4, 1500],
    [undefined, 1500],
    [Number.NaN, 1500],
  ])("turns %s minutes into %s seconds", async (minutes, seconds) => {
    const { store } = await setUp();
    expect(store.addTask({ title: "New", durationMinutes: minutes }).focusDurationSec).toBe(seconds);
  });

  it("plans a new task for today unless told otherwise, and saves it", async () => {
    const { store, written } = await setUp();
    const planned = store.addTask({ title: "  Plan  ", tag: "  " });
    const loose = store.addTask({ title: "", plannedDate: null, tag: " Study " });
    expect(planned).toMatchObject({
      id: "t1",
      title: "Plan",
      plannedDate: TODAY,
      plannedTime: null,
      tag: "Deep Work",
      status: "open",
      priority: "normal",
      createdAt: NOW,
      updatedAt: NOW,
    });
    expect(loose).toMatchObject({ id: "t2", title: "Yangi vazifa", plannedDate: null, tag: "Study" });
    expect((await written()).at(-1)).toEqual(store.getState().tasks);
    expect(store.getState().snapshot.today).toEqual([planned]);
  });
});

describe("changing one task", () => {
  const base = { id: "a", title: "Task", createdAt: 1, updatedAt: 1 };
  const LATER = local(2026, 3, 10, 16);

  // The stored task, the edit and the fields it gives.
  const updates: Array<[string, Record<string, unknown>, Partial<TaskEdit>, Partial<Task>]> = [
    [
      "every field",
      base,
      {},
      {
        title: "Edited",
        deviceDisplayTitle: "Edited",
        focusDurationSec: 1800,
        plannedDate: local(2026, 3, 12),
        plannedTime: local(2026, 3, 12, 18, 15),
        tag: "Qorvex",
        priority: "low",
        status: "open",
        isCompleted: false,
        completedAt: null,
        updatedAt: LATER,
      },
    ],
    ["blank title and tag", base, { title: "  ", tag: "" }, { title: "Yangi vazifa", tag: "Deep Work" }],
    ["completing an open task", base, { status: "completed" }, { status: "completed", isCompleted: true, completedAt: LATER }],
    [
      "keeping an earlier completion time",
      { ...base, status: "completed", completedAt: 5 },
      { status: "completed" },
      { completedAt: 5 },
    ],
    [
      "a done task without a completion time",
      { ...base, status: "completed" },
      { status: "completed" },
      { isCompleted: true, completedAt: null },
    ],
    ["reopening", { ...base, status: "completed", completedAt: 5 }, { status: "inProgress" }, { isCompleted: false, completedAt: null }],
    ["unscheduling", { ...base, plannedDate: TODAY }, { plannedDate: null, plannedTime: null }, { plannedDate: null }],
    ["an unknown status or priority", base, { status: "gone" as never, priority: "top" as never }, { status: "open", priority: "normal" }],
  ];
  it.each(updates)("update: %s", async (_name, task, change, expected) => {
    const { store, setNow, written } = await setUp(stored([task]));
    setNow(LATER);
    store.updateTask("a", { ...edit, ...change });
    expect(store.getState().tasks[0]).toMatchObject(expected);
    expect((await written()).at(-1)).toEqual(store.getState().tasks);
  });

  it("ignores an unknown id and saves nothing", async () => {
    const { store, written } = await setUp(stored([base]));
    const before = store.getState();
    store.updateTask("nope", edit);
    store.rescheduleTask("nope", TODAY);
    store.completeTask({ id: "nope" });
    store.restoreTask({ id: "nope" });
    store.deleteTask({ id: "nope" });
    store.markFocusStarted("nope");
    store.markFocusStarted(null);
    expect(store.getState()).toBe(before);
    expect(await written()).toEqual([]);
  });

  it.each([
    ["keeps the time of day on another day", local(2026, 3, 20, 7), local(2026, 3, 20), local(2026, 3, 20, 14, 30)],
    ["drops the time when unscheduled", null, null, null],
  ])("rescheduling %s", async (_name, day, plannedDate, plannedTime) => {
    const { store } = await setUp(stored([{ ...base, plannedDate: TODAY, plannedTime: local(2026, 3, 10, 14, 30) }]));
    store.rescheduleTask("a", day);
    expect(store.getState().tasks[0]).toMatchObject({ plannedDate, plannedTime, updatedAt: NOW });
  });

  it("does not reschedule while the list is unreadable", async () => {
    const { store } = await setUp("[null]");
    const task = store.addTask({ title: "Here" });
    store.rescheduleTask(task.id, null);
    expect(store.getState().tasks[0].plannedDate).toBe(TODAY);
  });

  it("completes an open task once", async () => {
    const { store, setNow, written } = await setUp(stored([base]));
    store.completeTask({ id: "a" });
    setNow(LATER);
    store.completeTask({ id: "a" });
    expect(store.getState().tasks[0]).toMatchObject({ status: "completed", isCompleted: true, completedAt: NOW, updatedAt: NOW });
    expect(await written()).toHaveLength(1);
  });

  it.each([
    [0, "open"],
    [2, "inProgress"],
  ])("restores a done task with %s focus periods as %s", async (count, status) => {
    const { store } = await setUp(stored([{ ...base, status: "completed", completedAt: 5, focusSessionCount: count }]));
    store.restoreTask({ id: "a" });
    expect(store.getState().tasks[0]).toMatchObject({ status, isCompleted: false, completedAt: null, updatedAt: NOW });
    expect(store.getState().snapshot.active).toHaveLength(1);
  });

  it("deletes a task", async () => {
    const { store, written } = await setUp(stored([base, { ...base, id: "b" }]));
    store.deleteTask({ id: "a" });
    expect(store.getState().tasks.map((task) => task.id)).toEqual(["b"]);
    expect(store.getState().snapshot.byId.has("a")).toBe(false);
    expect((await written()).at(-1)).toEqual([expect.objectContaining({ id: "b" })]);
  });

  it.each([
    ["open", "inProgress"],
    ["inProgress", "inProgress"],
    ["completed", "completed"],
    ["archived", "archived"],
  ])("starting focus on a task that is %s leaves it %s", async (status, after) => {
    const { store } = await setUp(stored([{ ...base, status }]));
    store.markFocusStarted("a");
    expect(store.getState().tasks[0]).toMatchObject({ status: after, lastFocusedAt: NOW, updatedAt: NOW });
  });
});

describe("crediting a completed focus period", () => {
  const task = { id: "a", title: "Task", focusedSeconds: 100, focusSessionCount: 1 };

  async function withJournal(stored: string) {
    const setup = await setUp(stored);
    const applied = new Set<string>();
    const saves: Array<string | undefined> = [];
    const journal: DocumentJournal = {
      documentKey: "qorvex.native.moments.history.v1",
      isSource: (key) => key === TASKS_DOCUMENT,
      sourceText: (key) => setup.documents.text(key),
      beforeSave(_key, _text, focusSessionId) {
        saves.push(focusSessionId);
        if (focusSessionId === undefined) return true;
        if (applied.has(focusSessionId)) return false;
        applied.add(focusSessionId);
        return true;
      },
      beforeRemove: () => true,
    };
    setup.documents.attachJournal(journal);
    setup.store.link({ journal: { hasAppliedFocusSession: (id) => applied.has(id) } });
    return { ...setup, saves };
  }

  it("credits a period to its task once, handing the session to the save", async () => {
    const { store, saves } = await withJournal(stored([task]));
    store.recordCompletedFocus({ id: "s1", taskID: "a" }, 1500);
    store.recordCompletedFocus({ id: "s1", taskID: "a" }, 1500);
    expect(store.getState().tasks[0]).toMatchObject({
      focusedSeconds: 1600,
      focusSessionCount: 2,
      status: "inProgress",
      lastFocusedAt: NOW,
    });
    expect(saves).toEqual(["s1"]);
  });

  it.each([
    ["no task", { id: "s1", taskID: null }, 1500],
    ["an unknown task", { id: "s1", taskID: "zzz" }, 1500],
  ])("does nothing for a session with %s", async (_name, session, seconds) => {
    const { store, saves } = await withJournal(stored([task]));
    const before = store.getState();
    store.recordCompletedFocus(session, seconds);
    expect(store.getState()).toBe(before);
    expect(saves).toEqual([]);
  });

  it.each([
    ["open", false, -50, { focusedSeconds: 100, status: "inProgress" }],
    ["completed", true, 60, { focusedSeconds: 160, status: "completed" }],
    ["archived", false, 60, { focusedSeconds: 160, status: "archived" }],
  ])("a task that is %s (completed flag %s) credited %s seconds", async (status, isCompleted, seconds, expected) => {
    const { store } = await withJournal(stored([{ ...task, status, isCompleted }]));
    store.recordCompletedFocus({ id: "s1", taskID: "a" }, seconds);
    expect(store.getState().tasks[0]).toMatchObject({ ...expected, focusSessionCount: 2 });
  });

  it("does nothing while the list is unreadable", async () => {
    const { store } = await setUp("[null]");
    const added = store.addTask({ title: "Here" });
    store.recordCompletedFocus({ id: "s1", taskID: added.id }, 60);
    expect(store.getState().tasks[0].focusSessionCount).toBe(0);
  });
});

describe("the day view", () => {
  it("is rebuilt after midnight, and before it only when forced", async () => {
    const { store, setNow } = await setUp(stored([{ id: "a", plannedDate: TODAY }]));
    const first = store.getState().snapshot;
    setNow(local(2026, 3, 10, 23, 59));
    store.refreshDay();
    expect(store.getState().snapshot).toBe(first);
    store.refreshDay(true);
    expect(store.getState().snapshot).not.toBe(first);
    setNow(local(2026, 3, 11, 0, 0));
    store.refreshDay();
    expect(store.getState().snapshot.overdue.map((task) => task.id)).toEqual(["a"]);
  });

  it.each([
    ["today's task first", [{ id: "u" }, { id: "o", plannedDate: local(2026, 3, 1) }, { id: "t", plannedDate: TODAY }], "t"],
    ["then an overdue one", [{ id: "u" }, { id: "l", plannedDate: local(2026, 3, 20) }, { id: "o", plannedDate: local(2026, 3, 1) }], "o"],
    ["then a later one", [{ id: "u" }, { id: "l", plannedDate: local(2026, 3, 20) }], "l"],
    ["then an unscheduled one", [{ id: "u" }, { id: "d", status: "completed" }], "u"],
    ["else none", [{ id: "d", status: "completed" }], null],
  ])("the next best task is %s", async (_name, tasks, id) => {
    const { store } = await setUp(stored(tasks));
    expect(store.nextBestTask()?.id ?? null).toBe(id);
    expect(store.openTasks()).toBe(store.getState().snapshot.active);
  });
});

describe("device lines of the pages and the editor", () => {
  it("begins a write only through the device, telling it whether focus is active", async () => {
    const { store, device } = await setUp();
    expect(store.beginNewTask(false)).toBe(true);
    device.beginAnswer = false;
    expect(store.beginNewTask(true)).toBe(false);
    expect(device.calls).toEqual(["begin false", "begin true"]);
  });

  it("ends the write when an editor that began one closes unsaved", async () => {
    const { store, device } = await setUp();
    store.cancelNewTask(false);
    store.cancelNewTask(true);
    expect(device.calls).toEqual(["end"]);
  });

  it("announces a saved new task with its device title", async () => {
    const { store, device } = await setUp();
    const task = store.saveNewTask({ title: "Prepare the quarterly planning meeting" });
    expect(task?.title).toBe("Prepare the quarterly planning meeting");
    expect(device.calls).toEqual(["complete Prepare the quarterly..."]);
  });

  it("refuses a new task while the list is unreadable and ends the write", async () => {
    const { store, device } = await setUp("[null]");
    expect(store.saveNewTask({ title: "New" })).toBeNull();
    expect(store.getState().tasks).toEqual([]);
    expect(device.calls).toEqual(["end"]);
  });

  it("tells the device of a completion and a deletion from a row, once each", async () => {
    const { store, device } = await setUp(stored([{ id: "a", title: "Run" }]));
    store.completeFromRow({ id: "a" });
    store.completeFromRow({ id: "a" });
    store.deleteFromRow({ id: "a" });
    store.deleteFromRow({ id: "a" });
    expect(device.calls).toEqual(["done Run", "deleted Run"]);
  });

  it("sends nothing for edits, rescheduling, reopening and focus changes", async () => {
    const { store, device } = await setUp(stored([{ id: "a", title: "Run", status: "completed" }]));
    store.updateTask("a", edit);
    store.rescheduleTask("a", null);
    store.restoreTask({ id: "a" });
    store.markFocusStarted("a");
    store.recordCompletedFocus({ id: "s", taskID: "a" }, 60);
    expect(device.calls).toEqual([]);
  });

  it("drops the lines while no device session is linked", async () => {
    const { store } = await setUp(stored([{ id: "a", title: "Run" }]));
    store.link({ device: null });
    expect(store.beginNewTask(false)).toBe(false);
    expect(store.saveNewTask({ title: "New" })).not.toBeNull();
    store.completeFromRow({ id: "a" });
    expect(store.getState().tasks.find((task) => task.id === "a")?.isCompleted).toBe(true);
  });
});

describe("saving", () => {
  it("writes a burst of changes once, with the list all of them made", async () => {
    const { store, documents, written } = await setUp(stored([{ id: "a", title: "A" }, { id: "b", title: "B" }]));
    store.completeTask({ id: "a" });
    store.addTask({ title: "C" });
    store.deleteTask({ id: "b" });
    expect(native.callsOf("kv_set")).toEqual([]);
    const saves = await written();
    expect(saves).toHaveLength(1);
    expect(saves[0]).toEqual(store.getState().tasks);
    // The text is exactly what serialising the whole list gives.
    expect(documents.text(TASKS_DOCUMENT)).toBe(JSON.stringify(store.getState().tasks));
  });

  it("loses no change: a reload or a flush before the pause ends sees the newest list", async () => {
    const { store, documents } = await setUp(stored([{ id: "a", title: "A" }]));
    store.updateTask("a", edit);
    store.reload();
    expect(store.getState().tasks[0]).toMatchObject({ title: "Edited" });
    store.completeTask({ id: "a" });
    await documents.flush();
    const sets = native.callsOf("kv_set").filter((args) => args.key === TASKS_DOCUMENT);
    expect(JSON.parse(sets.at(-1)!.value as string)).toEqual(store.getState().tasks);
    expect(store.getState().tasks[0]).toMatchObject({ title: "Edited", isCompleted: true });
  });

  it("writes once the page's current task has ended, without a flush", async () => {
    const { store } = await setUp(stored([{ id: "a", title: "A" }]));
    store.completeTask({ id: "a" });
    // Only this store's list: a store of an earlier test may write in the same pause. The write
    // comes in a later task of the page, which a busy machine may hold back well past 20 ms.
    const sets = () => native.callsOf("kv_set").filter((args) => args.key === TASKS_DOCUMENT && args.value === JSON.stringify(store.getState().tasks));
    await waitFor(() => expect(sets()).toHaveLength(1));
    expect(store.getState().tasks[0]).toMatchObject({ id: "a", isCompleted: true });
  });
});
