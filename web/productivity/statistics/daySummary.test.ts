import { describe, expect, it } from "vitest";
import { makeTask } from "../tasks/testing";
import { niceTicks, summarizeDay, type SummaryInput } from "./daySummary";
import { buildStatisticsSnapshot } from "./statisticsSnapshot";
import { focusSession, journalWith, local } from "../journal/testing";

const NOW = local(2026, 3, 10, 15, 30);
const MIN = 60_000;

function input(fields: Partial<SummaryInput>): SummaryInput {
  return { history: [], tasks: [], habits: [], goal: 4, date: NOW, tasksAvailable: true, moments: null, ...fields };
}

describe("summarizeDay", () => {
  it("keeps one session per id, newest end first, preferring the completed copy", () => {
    const a = focusSession({ id: "a", startedAt: NOW - 60 * MIN, endedAt: NOW - 30 * MIN, completed: false });
    const history = [
      a,
      focusSession({ id: "b", startedAt: NOW - 20 * MIN, endedAt: NOW - 10 * MIN }),
      { ...a, completed: true },
      focusSession({ id: "later", startedAt: NOW + MIN, endedAt: NOW + 20 * MIN }),
      focusSession({ id: "open", startedAt: NOW - MIN, endedAt: null }),
    ];
    const summary = summarizeDay(input({ history }));
    expect(summary.sessions.map((s) => [s.id, s.completed])).toEqual([["b", true], ["a", true]]);
    expect(summary.bestSession?.id).toBe("a");
    expect(summary.today).toMatchObject({ sessions: 2, focusSeconds: 1800 + 600 });
    expect(summary.focusFraction).toBe(0.5);
  });

  it("reads its days from the week snapshot and leaves unknown days unavailable", () => {
    const journal = journalWith(local(2026, 3, 8, 12), {
      focus: [focusSession({ id: "s", startedAt: NOW - 50 * MIN, endedAt: NOW - 25 * MIN })],
      sources: { "qorvex.native.tasks.v1": "{broken" },
    });
    const moments = buildStatisticsSnapshot(journal, "en", true, NOW);
    const summary = summarizeDay(input({ history: journal.focus, moments }));
    expect(summary.days.map((day) => day.focusAvailable)).toEqual([false, false, false, false, true, true, true]);
    expect(summary.today).toMatchObject({ focusSeconds: 1500, sessions: 1, tasks: 0, tasksAvailable: false });
    expect(summary.tasksAvailable).toBe(false);
    expect(summary.weeklyFocus).toBe(1500);
  });

  it("measures today's plan, and has no plan fraction without planned tasks", () => {
    const tasks = [
      makeTask({ id: "a", plannedDate: local(2026, 3, 10), isCompleted: true, completedAt: NOW - MIN }),
      makeTask({ id: "b", plannedDate: local(2026, 3, 10) }),
      makeTask({ id: "c", plannedDate: local(2026, 3, 10), status: "archived" }),
      makeTask({ id: "d", plannedDate: local(2026, 3, 9), isCompleted: true, completedAt: NOW - MIN }),
    ];
    const summary = summarizeDay(input({ tasks }));
    expect([summary.plannedTasks, summary.completedPlan, summary.planFraction]).toEqual([2, 1, 0.5]);
    expect(summary.today.tasks).toBe(2);
    expect(summary.hasProgress).toBe(true);
    expect(summarizeDay(input({})).planFraction).toBeNull();
    expect(summarizeDay(input({})).hasProgress).toBe(false);
  });
});

describe("niceTicks", () => {
  it.each([
    [30, [0, 10, 20, 30]],
    [115, [0, 50, 100]],
    [4, [0, 2, 4]],
    [4.6, [0, 2, 4]],
    [1000, [0, 500, 1000]],
  ])("for a maximum of %s", (max, ticks) => {
    expect(niceTicks(max)).toEqual(ticks);
  });
});
