import { describe, expect, it } from "vitest";
import { sortTasks } from "./taskOrder";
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
