import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { localDayKey } from "../../shared/day/calendarMath";
import { buildStatisticsSnapshot, metricOf, type StatisticsSnapshot } from "./statisticsSnapshot";
import { focusSession, habitDay, journalWith, local } from "../journal/testing";

const MIN = 60_000;
const NOW = local(2026, 3, 10, 15, 30);
const LONG_AGO = local(2026, 2, 1);

function bucketFocus(snapshot: StatisticsSnapshot): Array<number | null> {
  return snapshot.dailyBuckets.map((bucket) => metricOf(bucket.metrics, "focusSeconds"));
}

describe("focus time around midnight", () => {
  const startedAt = local(2026, 3, 9, 23, 40);
  const endedAt = local(2026, 3, 10, 0, 20);

  it("splits recorded active stretches between the days they ran on", () => {
    const journal = journalWith(LONG_AGO, { focus: [focusSession({ id: "s", startedAt, endedAt })] });
    const week = buildStatisticsSnapshot(journal, "en", true, NOW);
    expect(bucketFocus(week)).toEqual([0, 0, 0, 0, 0, 1200, 1200]);
    expect(metricOf(week.metricValues, "focusSeconds")).toBe(2400);
    expect(week.dailyBuckets.map((bucket) => metricOf(bucket.metrics, "sessions"))).toEqual([0, 0, 0, 0, 0, 0, 1]);
    // Without tasks or habits those metrics are unavailable, which is a gap in coverage.
    expect(week.dataWarnings).toEqual(["coverage"]);
    expect(week.coverageByMetric.focusSeconds).toBe("COMPLETE");
    expect(week.latestFocus?.id).toBe("s");
  });

  it("counts a session without stretches in the week only, and warns about its timing", () => {
    const session = focusSession({ id: "s", startedAt, endedAt, activeIntervals: null, focusSeconds: 2400 });
    const journal = journalWith(LONG_AGO, { focus: [session] });
    const week = buildStatisticsSnapshot(journal, "en", true, NOW);
    expect(metricOf(week.metricValues, "focusSeconds")).toBe(2400);
    expect(bucketFocus(week).slice(5)).toEqual([null, null]);
    expect(week.dataWarnings).toEqual(["timing", "coverage"]);
    const day = buildStatisticsSnapshot(journal, "en", false, NOW);
    expect(metricOf(day.metricValues, "focusSeconds")).toBeNull();
    expect(day.metricValues[0]).toMatchObject({ coverage: "UNAVAILABLE", observedFrom: null, observedUntil: null });
  });

  it.each([
    ["a stretch before its session's start", [{ start: startedAt - MIN, end: endedAt }]],
    ["overlapping stretches", [{ start: startedAt, end: endedAt - 10 * MIN }, { start: endedAt - 20 * MIN, end: endedAt }]],
    ["a stretch past its session's end", [{ start: startedAt, end: endedAt + MIN }]],
  ])("leaves out a session with %s and makes its days uncertain", (_name, activeIntervals) => {
    const journal = journalWith(LONG_AGO, { focus: [focusSession({ id: "s", startedAt, endedAt, activeIntervals })] });
    const week = buildStatisticsSnapshot(journal, "en", true, NOW);
    expect(metricOf(week.metricValues, "focusSeconds")).toBe(0);
    expect(bucketFocus(week).slice(5)).toEqual([null, null]);
    expect(week.latestFocus).toBeNull();
    expect(week.dataWarnings).toContain("timing");
  });
});

describe("coverage", () => {
  it("is partial for a week that began before the journal, and complete inside it", () => {
    const journal = journalWith(local(2026, 3, 8, 12));
    const week = buildStatisticsSnapshot(journal, "en", true, NOW);
    expect(week.coverageByMetric).toMatchObject({ focusSeconds: "PARTIAL", tasks: "PARTIAL", sessions: "PARTIAL" });
    expect(week.dataWarnings).toEqual(["coverage"]);
    expect(week.metricValues[0]).toMatchObject({ value: 0, observedFrom: local(2026, 3, 8, 12), observedUntil: NOW });
    expect(bucketFocus(week)).toEqual([null, null, null, null, 0, 0, 0]);
    const day = buildStatisticsSnapshot(journal, "en", false, NOW);
    expect(day.coverageByMetric.focusSeconds).toBe("COMPLETE");
  });

  it("holds every value back when the journal cannot be read", () => {
    const journal = journalWith(LONG_AGO, {
      focus: [focusSession({ id: "s", startedAt: NOW - 30 * MIN, endedAt: NOW - 5 * MIN })],
      tasks: [{ id: "a", isCompleted: true, completedAt: NOW - MIN, plannedDate: local(2026, 3, 10) }],
    });
    const snapshot = buildStatisticsSnapshot(journal, "en", true, NOW, true);
    for (const metric of [...snapshot.metricValues, ...snapshot.dailyBuckets.flatMap((bucket) => bucket.metrics)]) {
      expect(metric).toMatchObject({ value: null, coverage: "UNAVAILABLE" });
    }
    expect(snapshot).toMatchObject({ latestFocus: null, milestoneEvidence: {}, taskGoal: null });
  });
});

describe("tasks", () => {
  const today = local(2026, 3, 10);

  it.each([
    ["two of three planned tasks done", [["a", true, true], ["b", true, true], ["c", true, false]], { numerator: 2, denominator: 3 }, 2],
    ["an unplanned task done", [["a", true, true], ["b", false, true]], null, 2],
    ["nothing planned", [["a", false, false]], null, 0],
  ] as const)("%s", (_name, rows, goal, done) => {
    const tasks = rows.map(([id, planned, completed]) => ({
      id,
      plannedDate: planned ? local(2026, 3, 8) : null,
      isCompleted: completed,
      completedAt: completed ? today + 9 * 3_600_000 : null,
    }));
    const week = buildStatisticsSnapshot(journalWith(LONG_AGO, { tasks }), "en", true, NOW);
    expect(week.taskGoal).toEqual(goal);
    expect(metricOf(week.metricValues, "tasks")).toBe(done);
  });

  it.each([
    ["a task list that does not read", { "qorvex.native.tasks.v1": "{broken" }, null],
    ["a task list that is not a list", { "qorvex.native.tasks.v1": "{}" }, null],
    ["no task document yet", {}, 0],
  ])("counts the tasks of %s", (_name, sources, tasks) => {
    const journal = journalWith(LONG_AGO, { sources });
    expect(metricOf(buildStatisticsSnapshot(journal, "en", false, NOW).metricValues, "tasks")).toBe(tasks);
  });
});

describe("habits", () => {
  const day = (offset: number) => localDayKey(local(2026, 3, 10 - offset, 12));
  const at = (offset: number) => local(2026, 3, 10 - offset, 21);
  const metWeek = [1, 2, 3, 4, 5, 6, 7].map((offset) => habitDay(day(offset), at(offset), [true, true]));

  it.each([
    ["seven met days before a today not met yet", [...metWeek, habitDay(day(0), NOW - MIN, [true, false])], 7],
    ["a day seen only at the journal's start", [...metWeek.slice(0, 3), habitDay(day(4), at(4), [true, true], { baseline: true }), ...metWeek.slice(4)], 3],
    ["a day with one target missed", [...metWeek.slice(0, 5), habitDay(day(6), at(6), [false, true]), metWeek[6]], 5],
    ["a later observation that unmet the day", [...metWeek, habitDay(day(2), at(2) + MIN, [true, false])], 1],
  ])("streak with %s", (_name, habitDays, streak) => {
    const snapshot = buildStatisticsSnapshot(journalWith(LONG_AGO, { habitDays }), "en", true, NOW);
    expect(snapshot.milestoneEvidence.habits7d).toBe(streak >= 7 ? streak : undefined);
    if (streak === 7) expect(snapshot.milestoneEvidence).toEqual({ habits7d: 7 });
  });

  it("counts each day's latest observation against that day's targets", () => {
    const habitDays = [
      habitDay(day(1), at(1), [false, false]),
      habitDay(day(1), at(1) + MIN, [true, false]),
      habitDay(day(0), NOW - MIN, [true, true], { values: [{ id: "h", title: "", count: 5, target: 1, enabled: false, unit: "checkIn" }] }),
    ];
    const week = buildStatisticsSnapshot(journalWith(LONG_AGO, { habitDays }), "en", true, NOW);
    expect(metricOf(week.metricValues, "habits")).toBe(1);
    expect(metricOf(week.metricValues, "habitTargets")).toBe(2);
    expect(week.coverageByMetric.habits).toBe("PARTIAL");
    expect(week.habitSummaries).toHaveLength(3);
    const today = buildStatisticsSnapshot(journalWith(LONG_AGO, { habitDays }), "en", false, NOW);
    expect(metricOf(today.metricValues, "habits")).toBeNull();
  });
});

describe("milestones and labels", () => {
  it("reaches ten hours of focus over the whole journal, not only the period", () => {
    const focus = [0, 1].map((i) =>
      focusSession({ id: `s${i}`, startedAt: local(2026, 2, 2 + i, 8), endedAt: local(2026, 2, 2 + i, 13) }),
    );
    const snapshot = buildStatisticsSnapshot(journalWith(LONG_AGO, { focus }), "en", false, NOW);
    expect(snapshot.milestoneEvidence).toEqual({ focus10h: 36_000 });
    expect(snapshot.latestFocus).toBeNull();
  });

  it.each([
    ["en", true, "Mar 4 \u2013 Mar 10"],
    ["en", false, "Mar 10, 2026"],
    ["ru", true, "4 мар. \u2013 10 мар."],
  ])("names the %s period (week %s) %s", (locale, week, label) => {
    expect(buildStatisticsSnapshot(journalWith(LONG_AGO), locale, week, NOW).requestedPeriodLabel).toBe(label);
  });
});

// Clocks in Berlin jump from 02:00 to 03:00 on 29 March 2026, so that day has 23 hours.
describe("in a zone with a daylight-saving change", () => {
  let saved: string | undefined;
  beforeAll(() => {
    saved = process.env.TZ;
    process.env.TZ = "Europe/Berlin";
  });
  afterAll(() => {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  });

  it("gives each day of the week its own local midnight and splits focus at them", () => {
    const now = Date.UTC(2026, 2, 31, 10);
    const startedAt = Date.UTC(2026, 2, 28, 22, 30);
    const endedAt = Date.UTC(2026, 2, 28, 23, 30);
    const journal = journalWith(Date.UTC(2026, 1, 1), { focus: [focusSession({ id: "s", startedAt, endedAt })] });
    const week = buildStatisticsSnapshot(journal, "en", true, now);
    expect(week.dailyBuckets.map((bucket) => new Date(bucket.date).toISOString())).toEqual([
      "2026-03-24T23:00:00.000Z",
      "2026-03-25T23:00:00.000Z",
      "2026-03-26T23:00:00.000Z",
      "2026-03-27T23:00:00.000Z",
      "2026-03-28T23:00:00.000Z",
      "2026-03-29T22:00:00.000Z",
      "2026-03-30T22:00:00.000Z",
    ]);
    expect(bucketFocus(week)).toEqual([0, 0, 0, 1800, 1800, 0, 0]);
  });

  it("counts the habit days of the short day once", () => {
    const now = Date.UTC(2026, 2, 29, 20);
    const habitDays = [habitDay("2026-03-29", Date.UTC(2026, 2, 29, 19), [true])];
    const day = buildStatisticsSnapshot(journalWith(Date.UTC(2026, 1, 1), { habitDays }), "en", false, now);
    expect(day.coverageByMetric.habits).toBe("COMPLETE");
    expect(metricOf(day.metricValues, "habits")).toBe(1);
  });
});
