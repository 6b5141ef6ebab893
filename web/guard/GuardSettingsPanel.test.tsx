import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../shared/settings/settingsStore";
import { chooseFromMenu } from "../test/menu";
import { GUARD_DOCUMENT } from "./guardPreferences";
import { GuardSettingsPanel } from "./GuardSettingsPanel";
import { fakeGuard } from "./testGuard";

beforeEach(() => SettingsStore.setState({ language: "en" }));

const browserRow = (id: string) => within(document.querySelector(`[data-browser="${id}"]`) as HTMLElement);

describe("GuardSettingsPanel", () => {
  it("turns the guard on with the default browsers and shows what each browser is doing", async () => {
    const { guard, world, saved } = fakeGuard({});
    world.running = ["chrome", "opera"];
    render(<GuardSettingsPanel guard={guard} />);
    expect(screen.queryByText("Browsers to watch")).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("switch", { name: "Remind me when Instagram is open" })));
    expect(saved.get(GUARD_DOCUMENT)).toMatchObject({ enabled: true, browsers: ["chrome", "edge", "firefox", "yandex"] });
    expect(browserRow("chrome").getByText("Watching")).toBeTruthy();
    expect(browserRow("edge").getByText("Waiting for the browser")).toBeTruthy();
    expect(browserRow("opera").getByText("Not watched")).toBeTruthy();
    expect(browserRow("brave").getByText("Browser not open")).toBeTruthy();
    await act(async () => fireEvent.click(browserRow("opera").getByRole("button", { name: "Add" })));
    await act(async () => fireEvent.click(browserRow("edge").getByRole("button", { name: "Remove" })));
    expect(saved.get(GUARD_DOCUMENT)).toMatchObject({ browsers: ["chrome", "firefox", "yandex", "opera"] });
    expect(browserRow("opera").getByText("Watching")).toBeTruthy();
  });

  it("shows a stored grace outside the choices as immediate, and saves the chosen one", async () => {
    const { guard, saved } = fakeGuard({ enabled: true, graceSeconds: 45, browsers: ["chrome"] });
    render(<GuardSettingsPanel guard={guard} />);
    const delay = screen.getByRole("button", { name: "Delay before reminding" });
    expect(delay.textContent).toContain("Immediately");
    chooseFromMenu(delay, "After 30 s");
    expect(saved.get(GUARD_DOCUMENT)).toMatchObject({ graceSeconds: 30 });
  });

  it("asks again which browsers run every 5 s while shown, and stops when removed", async () => {
    vi.useFakeTimers();
    const { guard } = fakeGuard();
    const refresh = vi.spyOn(guard, "refreshAccess");
    const { unmount } = render(<GuardSettingsPanel guard={guard} />);
    expect(refresh).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(refresh).toHaveBeenCalledTimes(3);
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(refresh).toHaveBeenCalledTimes(4);
    unmount();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(refresh).toHaveBeenCalledTimes(4);
  });

  it.each([
    [true, "A test cue was sent to Qorvex."],
    [false, "Device disconnected or busy"],
  ])("the device test with a connected device %s says so", async (connected, text) => {
    const { guard, world, lines } = fakeGuard();
    world.connected = connected;
    render(<GuardSettingsPanel guard={guard} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test on the device" })));
    expect(screen.getByText(text)).toBeTruthy();
    expect(lines).toEqual(connected ? ["QORVEX:ANGRY"] : []);
  });
});
