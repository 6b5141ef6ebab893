import { describe, expect, it } from "vitest";
import { sortTasks } from "./taskOrder";
import { buildTaskSnapshot, taskGroups, tasksOfDay, type TaskFilter } from "./taskSnapshot";
import { local, makeTask } from "./testTasks";

const now = local(2026, 3, 10, 15, 30);
const today = local(2026, 3, 10);
const yesterday = local(2026, 3, 9);
const tomorrow = local(2026, 3, 11);

const list = sortTasks(
  [
    { id: "overdue", title: "Pay rent", plannedDate: yesterday },
    { id: "today", title: "Write REPORT", plannedDate: today, status: "inProgress" },
    { id: "later", title: "Call Ann", plannedDate: tomorrow },
    { id: "loose", title: "Read" },
    { id: "doneToday", title: "Report draft", plannedDate: today, status: "completed", completedAt: local(2026, 3, 10, 9) },
    { id: "doneBefore", title: "Old", plannedDate: today, status: "completed", completedAt: local(2026, 3, 8) },
    { id: "doneNoTime", title: "Undated", status: "completed", updatedAt: local(2026, 3, 10, 8) },
    { id: "archived", title: "Gone", plannedDate: today, status: "archived" },
    { id: "archivedDone", title: "Gone too", plannedDate: today, status: "archived", isCompleted: true },
  ].map(makeTask),
);
const snapshot = buildTaskSnapshot(list, now);
const ids = (tasks: { id: string }[]) => tasks.map((task) => task.id);

describe("task snapshot", () => {
  it.each([
    ["active", ["overdue", "today", "later", "loose"]],
    ["completed", ["doneToday", "doneNoTime", "doneBefore"]],
    ["today", ["today"]],
    ["overdue", ["overdue"]],
    ["later", ["later"]],
    ["unscheduled", ["loose"]],
    ["completedToday", ["doneToday"]],
  ] as const)("%s", (field, expected) => {
    expect(ids(snapshot[field])).toEqual(expected);
  });

  it("knows every task by id, archived ones too, and the day", () => {
    expect([...snapshot.byId.keys()].sort()).toEqual(ids(list).sort());
    expect(snapshot.day).toBe(today);
  });

  it("lists a day's active tasks before its done ones, and never archived or unscheduled ones", () => {
    expect(ids(tasksOfDay(snapshot, local(2026, 3, 10, 23, 59)))).toEqual(["today", "doneToday", "doneBefore"]);
    expect(ids(tasksOfDay(snapshot, yesterday))).toEqual(["overdue"]);
    expect(tasksOfDay(snapshot, local(2026, 4, 1))).toEqual([]);
    expect([...snapshot.byDay.values()].flat().map((task) => task.id)).not.toContain("loose");
  });

  it("moves yesterday's tasks to overdue when built on the next day", () => {
    const nextDay = buildTaskSnapshot(list, local(2026, 3, 11, 0, 1));
    expect(ids(nextDay.overdue)).toEqual(["overdue", "today"]);
    expect(ids(nextDay.today)).toEqual(["later"]);
    expect(nextDay.completedToday).toEqual([]);
  });
});

describe("task list groups", () => {
  const cases: Array<[TaskFilter, string, Array<[string, string[]]>]> = [
    [
      "all",
      "",
      [
        ["overdue", ["overdue"]],
        ["today", ["today"]],
        ["later", ["later"]],
        ["unscheduled", ["loose"]],
        ["completed", ["doneToday", "doneNoTime", "doneBefore"]],
      ],
    ],
    [
      "active",
      "",
      [
        ["overdue", ["overdue"]],
        ["today", ["today"]],
        ["later", ["later"]],
        ["unscheduled", ["loose"]],
      ],
    ],
    ["completed", "", [["completed", ["doneToday", "doneNoTime", "doneBefore"]]]],
    [
      "all",
      "  report ",
      [
        ["today", ["today"]],
        ["completed", ["doneToday"]],
      ],
    ],
    ["active", "nothing like it", []],
  ];
  it.each(cases)("filter %s, search %j", (filter, search, expected) => {
    expect(taskGroups(snapshot, filter, search).map((group) => [group.name, ids(group.tasks)])).toEqual(expected);
  });
});
