import { describe, expect, it } from "vitest";
import {
  DEFAULT_PRIVACY,
  effectiveTheme,
  focusParts,
  focusText,
  goalPercent,
  projectMoment,
  templateAvailable,
  themeAllowed,
  type MomentInput,
  type MomentTemplate,
} from "./momentProjection";
import type { StatisticsSnapshot } from "./statisticsSnapshot";
import { focusSession, habitDay, local } from "../journal/testing";
import { snapshotWith } from "./testSnapshot";

function input(snapshot: StatisticsSnapshot, fields: Partial<MomentInput> = {}): MomentInput {
  return {
    momentId: "0f8e6c1a-3b2d-4c5e-9f70-112233445566",
    snapshot,
    template: 1,
    primaryMetricKey: "focusSeconds",
    supportingMetricKeys: ["tasks", "sessions", "habits"],
    themeId: 0,
    privacyOptions: DEFAULT_PRIVACY,
    reducedMotion: false,
    name: "Aziza",
    ...fields,
  };
}

describe("focus time in parts", () => {
  it.each([
    [0, "en", [["0", "min"]], "0 min"],
    [45, "en", [["<1", "min"]], "Less than 1 minute"],
    [45, "uz", [["<1", "daqiqa"]], "1 daqiqadan kam"],
    [3599, "ru", [["59", "мин"]], "59 мин"],
    [3600, "en", [["1", "hour"]], "1 hour"],
    [5400, "en", [["1", "hour"], ["30", "min"]], "1 hour 30 min"],
    [7260, "uz", [["2", "soat"], ["1", "daqiqa"]], "2 soat 1 daqiqa"],
    [Number.POSITIVE_INFINITY, "en", [["0", "min"]], "0 min"],
    [1e12, "en", [["99999", "hours"], ["59", "min"]], "99999 hours 59 min"],
  ])("%s s in %s", (seconds, language, parts, text) => {
    expect(focusParts(seconds, language).map((part) => [part.number, part.unit])).toEqual(parts);
    expect(focusText(seconds, language)).toBe(text);
  });
});

describe("projecting a moment", () => {
  it("makes a daily card of focus time with two supporting metrics", () => {
    const snapshot = snapshotWith({ focusSeconds: 5400, tasks: 3, sessions: 2, habits: null }, { dataWarnings: ["coverage"] });
    const projection = projectMoment(input(snapshot, { privacyOptions: { ...DEFAULT_PRIVACY, showName: true, showTaskTitle: true } }));
    expect(projection).toMatchObject({
      title: "Daily win",
      value: "1 hour 30 min",
      unit: "Focus time",
      supporting: ["3 Tasks completed", "2 Focus sessions"],
      supportingItems: [{ value: "3", label: "Tasks completed" }, { value: "2", label: "Focus sessions" }],
      period: "Mar 10, 2026",
      notice: "Recorded history",
      personalText: "Aziza",
      metricParts: [{ number: "1", unit: "hour" }, { number: "30", unit: "min" }],
      primaryKey: "focusSeconds",
      goal: null,
      focusMinutes: 90,
      zeroMessage: "",
      historyNotice: "History since Jan 5, 2026",
      chart: [["Mar 10", 5400]],
      reportRows: [["Focus time", "1 hour 30 min"], ["Tasks completed", "3"], ["Habit targets", "\u2014"], ["Focus sessions", "2"]],
    });
  });

  it("hides the date and names days by number without showDate", () => {
    const snapshot = snapshotWith({ focusSeconds: 0 }, { buckets: 7 });
    const projection = projectMoment(input(snapshot, { template: 4, privacyOptions: { ...DEFAULT_PRIVACY, showDate: false } }));
    expect(projection.period).toBe("");
    expect(projection.historyNotice).toBe("Recorded history");
    expect(projection.chart.map(([label]) => label)).toEqual(["Day 1", "Day 2", "Day 3", "Day 4", "Day 5", "Day 6", "Day 7"]);
    expect(projection.zeroMessage).toBe("No focus recorded in this period");
  });

  it("shows the last focus session's own seconds and its task on a focus-complete card", () => {
    const latestFocus = focusSession({ id: "s", taskTitle: "Report", startedAt: local(2026, 3, 10, 9), endedAt: local(2026, 3, 10, 9, 45) });
    const snapshot = snapshotWith({ focusSeconds: 9000, tasks: 1 }, { latestFocus });
    const projection = projectMoment(
      input(snapshot, { template: 2, primaryMetricKey: "tasks", privacyOptions: { ...DEFAULT_PRIVACY, showName: true, showTaskTitle: true } }),
    );
    expect(projection).toMatchObject({ value: "45 min", unit: "Focus time", primaryKey: "focusSeconds", focusMinutes: 45, personalText: "Aziza · Report" });
    expect(projection.supporting).toEqual(["1 Tasks completed"]);
  });

  it("makes a habits card of met targets with its goal and the Liquid theme", () => {
    const snapshot = snapshotWith({ habits: 3, habitTargets: 4, focusSeconds: 3900 });
    const projection = projectMoment(input(snapshot, { template: 3, themeId: 1, supportingMetricKeys: ["focusSeconds"] }));
    expect(projection).toMatchObject({ value: "3/4", unit: "Habit targets", goal: { numerator: 3, denominator: 4 }, metricParts: [{ number: "3/4", unit: "" }] });
    expect(projection.supporting).toEqual(["1:05 Focus time"]);
    expect(effectiveTheme(projection)).toBe(1);
    expect(goalPercent(projection.goal!)).toBe(75);
    expect(effectiveTheme({ ...projection, theme: 2 })).toBe(0);
  });

  it.each([
    ["focus10h", { focus10h: 40000, tasks100: 120 }, "10 hours", "Focus time", 600],
    ["tasks100", { tasks100: 120, habits7d: 9 }, "100", "Tasks completed", 0],
    ["habits7d", { habits7d: 9 }, "7", "day habit streak", 0],
    ["no milestone", {}, "\u2014", "Focus time", 0],
  ])("puts the first milestone on a milestone card: %s", (_name, milestoneEvidence, value, unit, focusMinutes) => {
    const snapshot = snapshotWith({ focusSeconds: 100, tasks: 5 }, { milestoneEvidence });
    const projection = projectMoment(input(snapshot, { template: 5, themeId: 3 }));
    expect(projection).toMatchObject({ title: "Milestone", value, unit, focusMinutes, goal: null });
    expect([0, 1, 2, 3].filter((theme) => themeAllowed(projection, theme))).toEqual(value === "\u2014" ? [0] : [0, 3]);
  });

  it.each([
    ["0", { tasks: 0 }, "tasks", "Your recorded result so far"],
    ["0/3", { habits: 0, habitTargets: 3 }, "habits", "Your recorded result so far"],
    ["0 s today", { focusSeconds: 0 }, "focusSeconds", "No focus recorded today yet"],
    ["10", { tasks: 10 }, "tasks", ""],
  ] as const)("says a gentle line for a result of %s", (_name, values, primaryMetricKey, message) => {
    expect(projectMoment(input(snapshotWith(values), { primaryMetricKey })).zeroMessage).toBe(message);
  });

  it("lists the latest observation of each day in the details, only with showDetails", () => {
    const habitSummaries = [
      habitDay("2026-03-09", local(2026, 3, 9, 20), [false]),
      habitDay("2026-03-10", local(2026, 3, 10, 8), [false]),
      habitDay("2026-03-09", local(2026, 3, 9, 22), [true]),
    ];
    const snapshot = snapshotWith({ habits: 1, habitTargets: 1 }, { habitSummaries, locale: "ru" });
    const details = (showDate: boolean) =>
      projectMoment(input(snapshot, { privacyOptions: { ...DEFAULT_PRIVACY, showDetails: true, showDate } })).details;
    expect(details(true)).toEqual(["2026-03-09 · Habit 0: 2 / 2 · отметок", "2026-03-10 · Habit 0: 1 / 2 · отметок"]);
    expect(details(false)).toEqual(["День 1 · Habit 0: 2 / 2 · отметок", "День 2 · Habit 0: 1 / 2 · отметок"]);
    expect(projectMoment(input(snapshot)).details).toEqual([]);
  });
});

describe("templates a snapshot offers", () => {
  const latestFocus = focusSession({ id: "s", startedAt: 0, endedAt: 60_000 });
  it.each([
    ["a day with a value", snapshotWith({ tasks: 1 }), [1]],
    ["a day with habits and a last focus", snapshotWith({ habits: 0, habitTargets: 2 }, { latestFocus }), [1, 2, 3]],
    ["a week with a milestone", snapshotWith({ focusSeconds: 10 }, { buckets: 7, milestoneEvidence: { tasks100: 100 } }), [4, 5]],
    ["a day without values", snapshotWith({}), []],
  ])("%s", (_name, snapshot, templates) => {
    expect(([1, 2, 3, 4, 5] as MomentTemplate[]).filter((template) => templateAvailable(template, snapshot))).toEqual(templates);
  });
});
