import { describe, expect, it } from "vitest";
import { local, makeTask } from "../testTasks";
import { buildTaskSnapshot } from "../taskSnapshot";
import { firstName, focusTimeText, greetingKey, habitSummary, insightKey, todayEmptyKind, type InsightFacts } from "./todaySummary";

const t = (key: string, ...args: unknown[]) => [key, ...args].join(" ");
const day = local(2025, 5, 9);

describe("the greeting", () => {
  it.each([
    [0, "workflow.morning"],
    [11, "workflow.morning"],
    [12, "workflow.afternoon"],
    [17, "workflow.afternoon"],
    [18, "workflow.evening"],
  ])("at %d o'clock is %s", (hour, key) => expect(greetingKey(hour)).toBe(key));

  it.each([
    ["Aziza Karimova", "Aziza"],
    ["  Aziza  ", "Aziza"],
    ["", ""],
    ["   ", ""],
  ])("names %j by %j", (name, first) => expect(firstName(name)).toBe(first));
});

describe("focus time", () => {
  it.each([
    [0, "today.minutes 0"],
    [Number.NaN, "today.minutes 0"],
    [-5, "today.minutes 0"],
    [0.5, "today.minutes 0"],
    [1, "today.seconds 1"],
    [59.9, "today.seconds 59"],
    [60, "today.minutes 1"],
    [3599, "today.minutes 59"],
    [3600, "today.hours 1"],
    [5400, "today.hoursMinutes 1 30"],
  ])("of %d seconds reads %s", (seconds, text) => expect(focusTimeText(seconds, t)).toBe(text));
});

describe("habits of the day", () => {
  const habit = (fields: Partial<Parameters<typeof habitSummary>[0][number]>) => ({
    enabled: true,
    dailyTarget: 1,
    completedToday: 0,
    lastCompletedAt: null,
    ...fields,
  });

  it("count nothing from a check-in of yesterday, and leave disabled habits out", () => {
    const summary = habitSummary(
      [
        habit({ completedToday: 3, lastCompletedAt: local(2025, 5, 8, 20) }),
        habit({ completedToday: 2, dailyTarget: 2, lastCompletedAt: local(2025, 5, 9, 8) }),
        habit({ enabled: false, completedToday: 5, lastCompletedAt: local(2025, 5, 9, 8) }),
      ],
      day,
    );
    expect(summary).toEqual({ total: 2, completed: 1, active: true });
  });

  it("treat a target of 0 as 1", () => {
    expect(habitSummary([habit({ dailyTarget: 0 })], day)).toEqual({ total: 1, completed: 0, active: false });
  });
});

describe("the empty plan", () => {
  it.each([
    ["no tasks at all", [], "noTasks"],
    ["an overdue task", [makeTask({ id: "a", title: "a", plannedDate: local(2025, 5, 1) })], "overdueOnly"],
    ["a task done today", [makeTask({ id: "a", title: "a", status: "completed", isCompleted: true, completedAt: local(2025, 5, 9, 8) })], "allDone"],
    ["a task for later", [makeTask({ id: "a", title: "a", plannedDate: local(2025, 5, 20) })], "notScheduled"],
  ])("with %s is %s", (_name, tasks, kind) => {
    expect(todayEmptyKind(buildTaskSnapshot(tasks, local(2025, 5, 9, 12)))).toBe(kind);
  });
});

describe("the insight", () => {
  const facts = (patch: Partial<InsightFacts>): InsightFacts => ({
    completedToday: 0,
    leftForToday: 0,
    focusGoalReached: false,
    focusSeconds: 0,
    habits: { total: 0, completed: 0, active: false },
    ...patch,
  });

  it.each([
    ["all of today done", { completedToday: 1 }, "today.insightDone"],
    ["tasks left but the goal reached", { completedToday: 1, leftForToday: 1, focusGoalReached: true }, "today.insightFocusGoal"],
    ["every habit done", { habits: { total: 2, completed: 2, active: true } }, "today.insightHabits"],
    ["some focus time", { focusSeconds: 30, leftForToday: 2 }, "today.insightProgress"],
    ["a habit begun", { habits: { total: 2, completed: 0, active: true } }, "today.insightProgress"],
    ["nothing yet", {}, "today.insightStart"],
  ])("with %s is %s", (_name, patch, key) => expect(insightKey(facts(patch))).toBe(key));
});
