import { describe, expect, it } from "vitest";
import { ReportText } from "./reportText";

describe("ReportText", () => {
  it.each([
    ["en", 59, "59s"],
    ["en", 3600, "1h 0m"],
    ["en", 0, "0 min"],
    ["en", 5399.9, "1h 29m"],
    ["en", Number.NaN, "0 min"],
    ["en", -5, "0 min"],
    ["uz", 45, "45 son"],
    ["uz", 7260, "2 soat 1 daq"],
    ["ru", 1, "1 с"],
    ["ru", 600, "10 мин"],
    ["ru", 3660, "1 ч 1 мин"],
  ])("writes %s %s seconds as %s", (language, seconds, text) => {
    expect(new ReportText(language).duration(seconds)).toBe(text);
  });

  it.each([
    ["en", 3, 3, "Same as yesterday"],
    ["en", 5, 2, "+3 vs yesterday"],
    ["en", 1, 4, "\u22123 vs yesterday"],
    ["uz", 2, 0, "+2 kechaga nisbatan"],
    ["ru", 0, 2, "\u22122 ко вчерашнему дню"],
  ])("compares %s %s with %s", (language, a, b, text) => {
    expect(new ReportText(language).delta(a, b)).toBe(text);
  });

  it.each([
    ["  Report  ", "Report"],
    ["", "Open focus"],
    ["Erkin fokus", "Open focus"],
  ])("titles a session on %j as %s", (taskTitle, title) => {
    expect(new ReportText("en").sessionTitle({ taskTitle })).toBe(title);
  });

  it("picks the Russian text for a language it does not know", () => {
    expect(new ReportText("de").title).toBe("Результаты");
    expect([new ReportText("uz").text("a", "b", "c"), new ReportText("en").text("a", "b", "c")]).toEqual(["a", "b"]);
  });

  it.each([
    [{ todaySessions: 4, todayTasks: 0, todayFocusSeconds: 6000, focusGoal: 4, hasProgress: true }, "Your focus goal, reached.", "Take a moment"],
    [{ todaySessions: 0, todayTasks: 2, todayFocusSeconds: 0, focusGoal: 4, hasProgress: true }, "Your effort is adding up.", "You moved tasks forward"],
    [{ todaySessions: 0, todayTasks: 0, todayFocusSeconds: 0, focusGoal: 4, hasProgress: false }, "A new day. Your own pace.", "No finished activity yet"],
  ])("reads the day %# as a headline and an insight", (summary, headline, insight) => {
    const report = new ReportText("en");
    expect(report.headline(summary)).toBe(headline);
    expect(report.insight(summary).startsWith(insight)).toBe(true);
  });
});
