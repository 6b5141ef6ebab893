import { describe, expect, it } from "vitest";
import { readStoredTask, readTaskDocument, settleTask, taskMinutes, type Task } from "./task";
// Every field of a stored task, as this version writes it; the browser tests' tasks start from it too.
import storedTask from "./storedTaskFixture.json";

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const NOW = local(2026, 3, 10, 12, 0);

function context() {
  let next = 0;
  return { now: NOW, newId: () => `new-${++next}` };
}

function read(stored: Record<string, unknown>): Task {
  return settleTask(readStoredTask(stored, context()));
}

const good: Record<string, unknown> = {
  ...storedTask,
  id: "a1",
  title: "  Write report  ",
  deviceDisplayTitle: "Something else",
  displayTitle: "Something else",
  displayTitleManuallyEdited: true,
  focusDurationSec: 1800,
  plannedDate: local(2026, 3, 11, 15, 20),
  plannedTime: local(2026, 3, 11, 9, 0),
  tag: "Study",
  status: "inProgress",
  priority: "high",
  focusedSeconds: 600,
  focusSessionCount: 2,
  lastFocusedAt: local(2026, 3, 9),
  subtasks: [{ anything: 1 }],
  isCompleted: false,
  createdAt: local(2026, 3, 1),
  updatedAt: local(2026, 3, 2),
  completedAt: null,
  sortOrder: -3,
};

describe("reading a stored task", () => {
  it("keeps a good record, recomputing the device titles from the title", () => {
    expect(read(good)).toEqual({
      ...good,
      title: "Write report",
      deviceDisplayTitle: "Write report",
      displayTitle: "Write report",
      displayTitleManuallyEdited: false,
      plannedDate: local(2026, 3, 11),
    });
  });

  it("gives every missing field its default", () => {
    expect(read({})).toEqual({
      id: "new-1",
      title: "Yangi vazifa",
      deviceDisplayTitle: "Yangi vazifa",
      displayTitle: "Yangi vazifa",
      displayTitleManuallyEdited: false,
      focusDurationSec: 1500,
      plannedDate: null,
      plannedTime: null,
      tag: "Deep Work",
      status: "open",
      priority: "normal",
      focusedSeconds: 0,
      focusSessionCount: 0,
      lastFocusedAt: null,
      subtasks: [],
      isCompleted: false,
      createdAt: NOW,
      updatedAt: NOW,
      completedAt: null,
      sortOrder: 0,
    });
  });

  // One stored field (merged into the good record) and what the task reads back.
  const fields: Array<[string, Record<string, unknown>, Partial<Task>]> = [
    ["id of the wrong type", { id: 7 }, { id: "new-1" }],
    ["empty id", { id: "" }, { id: "new-1" }],
    ["title of the wrong type", { title: ["x"] }, { title: "Yangi vazifa" }],
    ["blank title", { title: " \n " }, { title: "Yangi vazifa", deviceDisplayTitle: "Yangi vazifa" }],
    [
      "long title with separators",
      { title: "Plan: the|whole\nquarter roadmap review" },
      { deviceDisplayTitle: "Plan the whole...", displayTitle: "Plan the whole..." },
    ],
    ["duration as text", { focusDurationSec: "1800" }, { focusDurationSec: 1500 }],
    ["duration below the range", { focusDurationSec: 5 }, { focusDurationSec: 60 }],
    ["duration above the range", { focusDurationSec: 1e9 }, { focusDurationSec: 14400 }],
    ["fractional duration", { focusDurationSec: 1499.6 }, { focusDurationSec: 1500 }],
    ["infinite duration", { focusDurationSec: Infinity }, { focusDurationSec: 1500 }],
    ["planned day as text", { plannedDate: "2026-03-11" }, { plannedDate: null }],
    ["planned day beyond any calendar", { plannedDate: 1e300 }, { plannedDate: null }],
    ["planned time beyond any calendar", { plannedTime: -9e15 }, { plannedTime: null }],
    ["empty tag", { tag: "" }, { tag: "Deep Work" }],
    ["blank tag", { tag: "   " }, { tag: "Deep Work" }],
    ["tag of the wrong type", { tag: 3 }, { tag: "Deep Work" }],
    ["unknown status", { status: "done" }, { status: "open" }],
    ["unknown priority", { priority: "urgent" }, { priority: "normal" }],
    ["negative focused seconds", { focusedSeconds: -5, focusSessionCount: -1 }, { focusedSeconds: 0, focusSessionCount: 0 }],
    ["subtasks that are no list", { subtasks: { a: 1 } }, { subtasks: [] }],
    ["creation of the wrong type", { createdAt: null, updatedAt: null }, { createdAt: NOW, updatedAt: NOW }],
    ["no change time", { updatedAt: undefined }, { updatedAt: local(2026, 3, 1) }],
    ["sort key as text", { sortOrder: "1" }, { sortOrder: 0 }],
    [
      "prototype keys from JSON",
      JSON.parse('{"__proto__": {"status": "completed"}, "constructor": 1}') as Record<string, unknown>,
      { status: "inProgress" },
    ],
  ];
  it.each(fields)("%s", (_name, stored, expected) => {
    const task = read({ ...good, ...stored });
    expect(task).toMatchObject(expected);
    expect(Object.getPrototypeOf(task)).toBe(Object.prototype);
  });

  // Stored status and completed flag, and what they read as.
  const completion: Array<[unknown, unknown, string, boolean]> = [
    ["completed", false, "completed", true],
    ["open", true, "completed", true],
    ["inProgress", "yes", "inProgress", false],
    ["completed", undefined, "completed", true],
    ["archived", true, "archived", true],
    ["archived", false, "archived", false],
    ["bogus", true, "completed", true],
  ];
  it.each(completion)("status %j with completed flag %j reads as %s", (status, isCompleted, readStatus, flag) => {
    expect(read({ ...good, status, isCompleted })).toMatchObject({ status: readStatus, isCompleted: flag });
  });
});

describe("the task document", () => {
  it("reads a list of records, giving a repeated id a new one", () => {
    const tasks = readTaskDocument([{ id: "x", title: "A" }, { id: "x", title: "B" }, {}], context());
    expect(tasks.map((task) => [task.id, task.title])).toEqual([
      ["x", "A"],
      ["new-1", "B"],
      ["new-2", "Yangi vazifa"],
    ]);
  });

  it.each([
    ["an object", { tasks: [] }],
    ["text", "[]"],
    ["null", null],
    ["a list with null", [{ id: "a" }, null]],
    ["a list with a number", [1]],
    ["a list with a list", [[]]],
  ])("refuses %s", (_name, value) => {
    expect(() => readTaskDocument(value, context())).toThrow();
  });
});

it.each([
  [30, 1],
  [60, 1],
  [1500, 25],
  [1530, 26],
  [14400, 240],
])("%d seconds count as %d minutes", (seconds, minutes) => {
  expect(taskMinutes(read({ focusDurationSec: seconds }))).toBe(minutes);
});
