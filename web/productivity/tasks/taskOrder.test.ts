import { describe, expect, it } from "vitest";
import { inTaskOrder, sortTasks, withTaskAdded, withTaskReplaced } from "./taskOrder";
import { local, makeTask } from "./testTasks";

const day = local(2026, 3, 10);
const nextDay = local(2026, 3, 11);

// Tasks given in the wrong order, by id, and the order the list keeps.
const cases: Array<[string, Array<Record<string, unknown>>, string[]]> = [
  ["earlier planned day first", [{ id: "b", plannedDate: nextDay }, { id: "a", plannedDate: day }], ["a", "b"]],
  ["unplanned after planned", [{ id: "b" }, { id: "a", plannedDate: nextDay }], ["a", "b"]],
  [
    "earlier time first",
    [
      { id: "b", plannedDate: day, plannedTime: local(2026, 3, 10, 14) },
      { id: "a", plannedDate: day, plannedTime: local(2026, 3, 10, 9) },
    ],
    ["a", "b"],
  ],
  [
    "a timed task before an untimed one",
    [
      { id: "b", plannedDate: day, priority: "high" },
      { id: "a", plannedDate: day, plannedTime: local(2026, 3, 10, 9), priority: "low" },
    ],
    ["a", "b"],
  ],
  [
    "higher priority first",
    [
      { id: "c", plannedDate: day, priority: "low" },
      { id: "b", plannedDate: day },
      { id: "a", plannedDate: day, priority: "high" },
    ],
    ["a", "b", "c"],
  ],
  [
    "equal times fall through to priority",
    [
      { id: "b", plannedDate: day, plannedTime: 5, priority: "low" },
      { id: "a", plannedDate: day, plannedTime: 5, priority: "high" },
    ],
    ["a", "b"],
  ],
  ["smaller sort key first", [{ id: "b", sortOrder: -1 }, { id: "a", sortOrder: -2 }], ["a", "b"]],
  ["earlier creation first", [{ id: "b", createdAt: 20 }, { id: "a", createdAt: 10 }], ["a", "b"]],
  ["equal tasks keep their order", [{ id: "b" }, { id: "a" }, { id: "c" }], ["b", "a", "c"]],
];

describe("task order", () => {
  it.each(cases)("%s", (_name, stored, ids) => {
    expect(sortTasks(stored.map(makeTask)).map((task) => task.id)).toEqual(ids);
  });

  it("leaves the given list as it was", () => {
    const tasks = [makeTask({ id: "b", sortOrder: 1 }), makeTask({ id: "a", sortOrder: 0 })];
    sortTasks(tasks);
    expect(tasks.map((task) => task.id)).toEqual(["b", "a"]);
  });
});

describe("keeping the list in order one change at a time", () => {
  // A list with ties (same day, time, priority, key and creation) so the place among equals
  // is put to the test, as every list is: sorted.
  const list = sortTasks(
    Array.from({ length: 24 }, (_, i) =>
      makeTask({
        id: `t${i}`,
        plannedDate: i % 5 === 0 ? null : day + (i % 3) * 86400000,
        plannedTime: i % 4 === 0 ? local(2026, 3, 10, 9) : null,
        priority: ["low", "normal", "high"][i % 2],
        sortOrder: i % 3,
      }),
    ),
  );
  const edits: Array<[string, Record<string, unknown>]> = [
    ["to another day", { plannedDate: nextDay }],
    ["to no day", { plannedDate: null, plannedTime: null }],
    ["to a time", { plannedTime: local(2026, 3, 10, 7) }],
    ["to another priority", { priority: "high" }],
    ["to the front of the manual order", { sortOrder: -10 }],
    ["to the end of the manual order", { sortOrder: 99 }],
    ["in nothing that orders it", { title: "Renamed" }],
    ["to an earlier creation", { createdAt: -5 }],
  ];

  it.each(edits)("moves a changed task %s where a full sort puts it, from every place in the list", (_name, fields) => {
    for (let index = 0; index < list.length; index++) {
      const changed = { ...list[index], ...fields };
      const full = sortTasks(list.map((task, i) => (i === index ? changed : task)));
      expect(withTaskReplaced(list, index, changed).map((task) => task.id)).toEqual(full.map((task) => task.id));
    }
  });

  it.each(edits)("adds a task planned %s where a full sort of the list with it first puts it", (_name, fields) => {
    for (const base of list) {
      const added = { ...base, ...fields, id: "new" };
      const full = sortTasks([added, ...list]);
      expect(withTaskAdded(list, added).map((task) => task.id)).toEqual(full.map((task) => task.id));
    }
  });
});

describe("inTaskOrder", () => {
  it.each(cases)("gives the order a full sort gives: %s", (_name, fields, ids) => {
    const tasks = fields.map(makeTask);
    expect(inTaskOrder(tasks).map((task) => task.id)).toEqual(ids);
    const ordered = sortTasks(tasks);
    expect(inTaskOrder(ordered)).toBe(ordered);
  });
});
