import { native } from "../../test/desktop";
import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { TaskStore } from "../tasks/public";
import { MomentsStore } from "./momentsStore";
import StatisticsPage from "./StatisticsPage";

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
