import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { SettingsStore } from "../shared/settings/settingsStore";
import { GuardStrip } from "./GuardStrip";
import { fakeGuard } from "./testGuard";

beforeEach(() => SettingsStore.setState({ language: "en" }));

describe("GuardStrip", () => {
  it("shows the reminders while on, snoozed when snoozed, and opens the settings", async () => {
    const { guard } = fakeGuard({ enabled: true, browsers: ["chrome"] });
    render(<GuardStrip guard={guard} />);
    act(() => guard.setState({ reminderCount: 2 }));
    expect(screen.getByText("Reminders: 2")).toBeTruthy();
    act(() => guard.snooze());
    expect(screen.getByText("Snoozed")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Focus guard settings" })));
    expect(screen.getByRole("switch", { name: "Remind me when Instagram is open" })).toBeTruthy();
  });

  it("shows only its title while off", () => {
    const { guard } = fakeGuard({ enabled: false });
    render(<GuardStrip guard={guard} />);
    expect(screen.getByText("Focus guard")).toBeTruthy();
    expect(screen.queryByText(/Reminders/)).toBeNull();
  });
});
