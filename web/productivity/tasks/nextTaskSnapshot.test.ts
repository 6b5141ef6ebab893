import { describe, expect, it } from "vitest";
import type { Task } from "./task";
import { nextTaskSnapshot } from "./nextTaskSnapshot";
import { sortTasks, withTaskAdded, withTaskReplaced } from "./taskOrder";
import { buildTaskSnapshot, type TaskSnapshot } from "./taskSnapshot";
import { createTaskStore, TASKS_DOCUMENT } from "./taskStore";
import { local, makeTask } from "./testTasks";

const now = local(2026, 3, 10, 15, 30);
const [yesterday, today, tomorrow] = [9, 10, 11].map((d) => local(2026, 3, d));
const doneAt = local(2026, 3, 9, 17);

const list = sortTasks(
  [
    { id: "o1", plannedDate: yesterday, sortOrder: 1 },
    { id: "o2", plannedDate: yesterday, sortOrder: 2, priority: "high" },
    { id: "d1", plannedDate: yesterday, sortOrder: 3, status: "completed", completedAt: doneAt },
    { id: "d2", plannedDate: yesterday, sortOrder: 4, status: "completed", completedAt: doneAt },
    { id: "t1", plannedDate: today, sortOrder: 5, status: "inProgress" },
    { id: "t2", plannedDate: today, plannedTime: local(2026, 3, 10, 9), sortOrder: 6 },
    { id: "t3", plannedDate: today, sortOrder: 7, status: "completed", completedAt: local(2026, 3, 10, 9) },
    { id: "a1", plannedDate: today, sortOrder: 8, status: "archived" },
    { id: "l1", plannedDate: tomorrow, sortOrder: 9 },
    { id: "l2", plannedDate: tomorrow, sortOrder: 10, priority: "low" },
    { id: "u1", sortOrder: 11 },
    { id: "u2", sortOrder: 12, status: "completed", updatedAt: local(2026, 3, 8) },
  ].map((fields) => makeTask({ title: fields.id, ...fields })),
);

const at = (tasks: Task[], id: string) => tasks.findIndex((task) => task.id === id);
const edit = (id: string, fields: Record<string, unknown>) => (tasks: Task[]) => {
  const index = at(tasks, id);
  return withTaskReplaced(tasks, index, makeTask({ ...tasks[index], ...fields }));
};
const completed = { status: "completed", isCompleted: true, completedAt: now };

// Each change is made to the list the one before left.
const changes: Array<[string, (tasks: Task[]) => Task[]]> = [
  ["an open task of today completed", edit("t1", completed)],
  ["a completed task reopened", edit("u2", { status: "open", isCompleted: false, completedAt: null })],
  ["an overdue task deleted", (tasks) => tasks.filter((task) => task.id !== "o2")],
  ["an unscheduled task added", (tasks) => withTaskAdded(tasks, makeTask({ id: "u3", title: "u3", sortOrder: 0 }))],
  ["a task of today moved to tomorrow", edit("t2", { plannedDate: tomorrow, plannedTime: null })],
  ["a completed task archived", edit("t3", { status: "archived" })],
  ["a task done at the same time as another renamed", edit("d2", { title: "renamed" })],
  ["a later task's priority raised", edit("l2", { priority: "high" })],
  ["the first task deleted", (tasks) => tasks.slice(1)],
  ["the last task deleted", (tasks) => tasks.slice(0, -1)],
  ["a task added equal in order to another", (tasks) => withTaskAdded(tasks, makeTask({ ...tasks[at(tasks, "l1")], id: "l3", title: "l3" }))],
  ["an overdue task completed", edit("o1", { ...completed, completedAt: now + 1 })],
  ["a task of the day before yesterday added", (tasks) => withTaskAdded(tasks, makeTask({ id: "x1", title: "x1", plannedDate: local(2026, 3, 8) }))],
];

// What a view holds, by id, to compare two views made differently.
function view(snapshot: TaskSnapshot) {
  const ids = (tasks: readonly Task[]) => tasks.map((task) => task.id);
  const { day, active, completed: done, today: t, overdue, later, unscheduled, completedToday } = snapshot;
  return {
    day,
    groups: [active, done, t, overdue, later, unscheduled, completedToday].map(ids),
    byId: [...snapshot.byId.keys()].sort().map((id) => [id, snapshot.byId.get(id)]),
    byDay: [...snapshot.byDay].sort(([a], [b]) => a - b).map(([key, tasks]) => [key, ids(tasks)]),
  };
}

describe("the view of a changed list", () => {
  it("is the view built whole, change after change", () => {
    let tasks = list;
    let snapshot = buildTaskSnapshot(tasks, now);
    for (const [name, change] of changes) {
      const next = change(tasks);
      const made = nextTaskSnapshot(snapshot, tasks, next, now);
      expect(view(made), name).toEqual(view(buildTaskSnapshot(next, now)));
      expect(view(nextTaskSnapshot(buildTaskSnapshot(tasks, now), tasks, next, now)), name).toEqual(view(made));
      [tasks, snapshot] = [next, made];
    }
  });

  it("is built on the new day when the day has turned", () => {
    const next = edit("t1", completed)(list);
    const made = nextTaskSnapshot(buildTaskSnapshot(list, now), list, next, local(2026, 3, 11, 0, 5));
    expect(view(made)).toEqual(view(buildTaskSnapshot(next, local(2026, 3, 11, 0, 5))));
  });

  it("keeps the groups the change leaves alone", () => {
    const before = buildTaskSnapshot(list, now);
    const made = nextTaskSnapshot(before, list, edit("l2", { title: "renamed" })(list), now);
    expect(made.today).toBe(before.today);
    expect(made.overdue).toBe(before.overdue);
    expect(made.completed).toBe(before.completed);
  });

  // Building the view reads every task's status; a completion reads those of the tasks it changed.
  it("reads only the changed tasks when the store completes one of a long list", () => {
    const stored = JSON.stringify(Array.from({ length: 999 }, (_, i) => ({ id: `t${i}`, title: `t${i}`, plannedDate: today + (i % 5) * 86400000, createdAt: 0, updatedAt: 0, sortOrder: i })));
    const store = createTaskStore({
      documents: {
        readText: (key) => (key === TASKS_DOCUMENT ? stored : undefined),
        stored: () => undefined,
        saveText: () => undefined,
        saveSoon: () => undefined,
        adopt: () => Promise.resolve(false),
        rewrite: () => Promise.resolve(false),
      },
      now: () => now,
    });
    store.init();
    let reads = 0;
    for (const task of store.getState().tasks) {
      const status = task.status;
      Object.defineProperty(task, "status", { enumerable: true, get: () => ((reads += 1), status) });
    }
    store.completeTask({ id: "t500" });
    expect(store.getState().snapshot.byId.get("t500")?.isCompleted).toBe(true);
    expect(reads).toBeLessThan(40);
  });
});
