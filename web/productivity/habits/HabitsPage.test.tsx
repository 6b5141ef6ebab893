import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NotificationSettings } from "../../shared/notifier/notificationSettings";
import { createStore } from "../../shared/kit/store";
import { OverlayStore, isMenuAction } from "../../shared/kit/overlayStore";
import { resetPages } from "../tasks/testing";
import { deviceSession } from "../../device/public";
import { idleDelivery, linkHabitDelivery, type HabitDeliveryState } from "./habitDelivery";
import { HabitsPage } from "./HabitsPage";
import { HabitStore, initialHabitState } from "./habitStore";
import { intervalOptions } from "./habitStatus";
import { HabitDeliveryLinkStore } from "./habitDelivery";

let delivery: ReturnType<typeof createStore<HabitDeliveryState>>;
let link: { refreshAuthorization: ReturnType<typeof vi.fn>; requestTest: ReturnType<typeof vi.fn> };

beforeEach(() => {
  resetPages("en");
  HabitStore.setState(initialHabitState(), true);
  delivery = createStore<HabitDeliveryState>(idleDelivery);
  link = { refreshAuthorization: vi.fn(), requestTest: vi.fn() };
  linkHabitDelivery({ state: delivery, ...link });
});

const row = (name: string) => screen.getByText(name).closest(".habit-row") as HTMLElement;

function setWaterCount(count: number) {
  act(() => HabitStore.setState((state) => ({ state: { ...state.state, waterCount: count } })));
}

describe("a habit row", () => {
  it("with the goal met: no check-in, the goal as status, and a test still possible", () => {
    render(<HabitsPage />);
    expect(link.refreshAuthorization).toHaveBeenCalledTimes(1);
    setWaterCount(6);
    const water = within(row("Drink water"));
    expect((water.getByRole("button", { name: "Drink water: Check in" }) as HTMLButtonElement).disabled).toBe(true);
    expect(water.getAllByText("Goal met")).toHaveLength(2);
    const test = water.getByRole("button", { name: "Send a test reminder" }) as HTMLButtonElement;
    expect(test.disabled).toBe(false);
    fireEvent.click(test);
    expect(link.requestTest).toHaveBeenCalledWith("drink_water");
    expect(water.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("100");
  });

  it("checks in and undoes, the undo only once there is something to undo", () => {
    render(<HabitsPage />);
    const water = within(row("Drink water"));
    const undo = water.getByRole("button", { name: "Undo" }) as HTMLButtonElement;
    expect(undo.disabled).toBe(true);
    fireEvent.click(water.getByRole("button", { name: "Drink water: Check in" }));
    expect(water.getByText("1 / 6")).toBeTruthy();
    expect(undo.disabled).toBe(false);
    fireEvent.click(undo);
    expect(water.getByText("0 / 6")).toBeTruthy();
  });

  it.each<[string, Partial<HabitDeliveryState>, string, boolean]>([
    ["waits for a focus session", { blockReason: "focusWait" }, "Waiting for focus to end", true],
    ["is queued", { pendingIDs: ["read_books"] }, "Queued", false],
    ["is being delivered", { activeID: "read_books", feedback: { read_books: "sending" } }, "Sending...", false],
  ])("shows when its reminder %s", (_name, state, text, testable) => {
    render(<HabitsPage />);
    act(() => delivery.setState(state));
    const books = within(row("Read a book"));
    expect(books.getAllByText(text).length).toBeGreaterThan(0);
    expect((books.getByRole("button", { name: "Send a test reminder" }) as HTMLButtonElement).disabled).toBe(!testable);
  });

  it("of a disabled habit reads off and cannot be tested", () => {
    act(() => HabitStore.updateConfiguration("walking", false, 1, 180));
    render(<HabitsPage />);
    const walking = within(row("Take a walk"));
    expect(walking.getAllByText("Reminders off")).toHaveLength(2);
    expect((walking.getByRole("button", { name: "Send a test reminder" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("the settings dialog", () => {
  it("lists a stored odd interval in its place and saves on Enter", () => {
    act(() => HabitStore.updateConfiguration("drink_water", true, 6, 45));
    expect(intervalOptions(45)).toEqual([15, 30, 45, 60, 120, 180, 240, 360, 480, 720]);
    expect(intervalOptions(60)).toHaveLength(9);
    render(<HabitsPage />);
    fireEvent.click(within(row("Drink water")).getByRole("button", { name: "Reminder settings" }));
    const dialog = within(screen.getByRole("dialog"));
    fireEvent.click(dialog.getByRole("button", { name: "Reminder interval" }));
    const labels = OverlayStore.getState().menu!.items.filter(isMenuAction).map((item) => item.label);
    expect(labels.slice(1, 4)).toEqual(["Every 30 min", "Every 45 min", "Every 60 min"]);
    act(() => OverlayStore.setState({ menu: null }));
    fireEvent.click(dialog.getByRole("button", { name: "+" }));
    fireEvent.keyDown(dialog.getByRole("switch"), { key: "Enter" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(HabitStore.configuration("drink_water")).toMatchObject({ enabled: true, dailyTarget: 7, reminderIntervalMinutes: 45 });
  });
});

describe("the sleep schedule", () => {
  it("shows the answer of a sync only while the schedule is the one sent", async () => {
    act(() => HabitStore.setSleepEnabled(true));
    const answers: Array<(ok: boolean) => void> = [];
    vi.spyOn(deviceSession, "syncSleepSchedule").mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
    render(<HabitsPage />);
    const sync = screen.getByRole("button", { name: "Send to Qorvex" }) as HTMLButtonElement;

    fireEvent.click(sync);
    expect(sync.disabled).toBe(true);
    await act(async () => answers[0](true));
    expect(screen.getByText("Schedule sent to Qorvex.")).toBeTruthy();

    fireEvent.click(sync);
    act(() => HabitStore.setSleepMinute(22 * 60));
    await act(async () => answers[1](false));
    expect(screen.queryByText("Schedule sent to Qorvex.")).toBeNull();
    expect(document.querySelector(".habit-section p.muted")).toBeNull();

    act(() => HabitStore.setWakeMinute(22 * 60));
    expect(screen.getByText("Bedtime and wake-up time must differ.")).toBeTruthy();
    expect(sync.disabled).toBe(true);
    vi.restoreAllMocks();
  });

  it("shows stored minutes outside the day as the times the device gets, and equal ones as not a window", () => {
    act(() => HabitStore.setState({ sleepSchedule: { enabled: true, sleepMinute: 1500, wakeMinute: 1439.6, updatedAt: 0 } }));
    render(<HabitsPage />);
    const shown = ["Bedtime HH", "Bedtime MM", "Wake-up HH", "Wake-up MM"].map(
      (name) => (screen.getByRole("textbox", { name }) as HTMLInputElement).value,
    );
    expect(shown).toEqual(["23", "59", "23", "59"]);
    expect(screen.getByText("Bedtime and wake-up time must differ.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Send to Qorvex" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("without the delivery loop", () => {
  it("shows every habit idle and offers no test", () => {
    HabitDeliveryLinkStore.setState({ link: null });
    render(<HabitsPage />);
    const tests = screen.getAllByRole("button", { name: "Send a test reminder" }) as HTMLButtonElement[];
    expect(tests.every((button) => button.disabled)).toBe(true);
  });
});

describe("notifications turned off", () => {
  afterEach(() => {
    delete document.documentElement.dataset.platform;
    vi.restoreAllMocks();
  });

  it.each([
    ["on Windows", undefined, null, "Windows notifications are turned off for Qorvex", true],
    ["on a Linux desktop with a known settings tool", "linux", ["notifications"], "This desktop has no notification service", true],
    ["on a Linux desktop without one", "linux", [], "This desktop has no notification service", false],
  ])("%s: the desktop's words, and the button only where it leads somewhere", (_, platform, pages, warning, button) => {
    if (platform) document.documentElement.dataset.platform = platform;
    vi.spyOn(NotificationSettings, "pages").mockReturnValue(pages);
    act(() => delivery.setState({ notificationsAllowed: false }));
    render(<HabitsPage />);
    expect(screen.getByText(new RegExp(`^${warning}`))).toBeTruthy();
    expect(screen.queryAllByText(/Windows/).length === 0).toBe(platform === "linux");
    expect(screen.queryByRole("button", { name: "Allow" }) !== null).toBe(button);
  });
});
