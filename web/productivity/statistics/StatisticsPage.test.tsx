import { native } from "../../test/desktop";
import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { FocusTimer } from "../focus/public";
import { TaskStore } from "../tasks/public";
import { makeTask } from "../tasks/testing";
import { MomentsStore } from "./momentsStore";
import StatisticsPage from "./StatisticsPage";

// Counts the summaries the page makes: each walks the whole journal and task list.
const summaries = vi.hoisted(() => ({ made: 0 }));
vi.mock("./daySummary", async (importOriginal) => {
  const real = await importOriginal<typeof import("./daySummary")>();
  return {
    ...real,
    summarizeDay: (...args: Parameters<typeof real.summarizeDay>) => {
      summaries.made += 1;
      return real.summarizeDay(...args);
    },
  };
});

beforeEach(() => {
  native.reset();
  native.answer("kv_set", null).answer("kv_remove", null);
  SettingsStore.setState({ language: "en" });
  MomentsStore.closeMoments();
});

describe("the statistics page", () => {
  it("greets a day without activity, warns only when the task list did not load, and opens today's moments", () => {
    TaskStore.setState({ loadError: null });
    const { unmount } = render(<StatisticsPage />);
    expect(screen.getByText("A new day. Your own pace.")).toBeTruthy();
    expect(screen.getByText(/^No finished activity yet/)).toBeTruthy();
    expect(screen.getByText("Your finished sessions will appear here.")).toBeTruthy();
    expect(screen.queryByText("Task data could not be loaded. Task totals are unavailable.")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show on Qorvex" }));
    expect(MomentsStore.getState().moments).toMatchObject({ locale: "en", dailyBuckets: [expect.anything()] });
    unmount();

    TaskStore.setState({ loadError: "workflow.loadError" });
    render(<StatisticsPage />);
    expect(screen.getAllByText("Task data could not be loaded. Task totals are unavailable.")).not.toHaveLength(0);
  });
});

describe("the statistics page's visits", () => {
  const noon = new Date(2026, 2, 10, 12, 0).getTime();
  afterEach(() => vi.useRealTimers());

  // Between two visits: what changed, whether the second visit makes its summary again, and
  // a text of the summary the second visit shows.
  const cases: [string, () => void, boolean, string][] = [
    ["nothing, a moment later", () => vi.setSystemTime(noon + 5_000), false, "/ 4"],
    ["a task planned for today", () => TaskStore.setState({ tasks: [makeTask({ id: "t1", title: "Plan", plannedDate: noon })] }), true, "/ 4"],
    ["the daily goal", () => FocusTimer.setState({ dailyGoal: 7 }), true, "/ 7"],
    ["the language", () => SettingsStore.setState({ language: "ru" }), true, "Цель фокуса"],
    ["a minute passed", () => vi.setSystemTime(noon + 60_000), true, "/ 4"],
    ["midnight passed", () => vi.setSystemTime(new Date(2026, 2, 11, 0, 0, 1).getTime()), true, "/ 4"],
  ];
  it.each(cases)("after %s", (_, change, madeAgain, shown) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(noon);
    TaskStore.setState({ tasks: [], loadError: null });
    FocusTimer.setState({ dailyGoal: 4 });
    render(<StatisticsPage />).unmount();
    const before = summaries.made;
    change();
    render(<StatisticsPage />);
    expect(summaries.made - before).toBe(madeAgain ? 1 : 0);
    expect(screen.getAllByText(shown).length).toBeGreaterThan(0);
  });
});
