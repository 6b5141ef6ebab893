import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { documents } from "../../core/documents";
import { pairingStore } from "../../cloud/pairing/pairingStore";
import { deviceSession } from "../../device/deviceSession";
import { initialDeviceState } from "../../device/deviceStore";
import { firmwareUpdater } from "../../device/update/firmwareService";
import { initialFirmwareState } from "../../device/update/firmwareStore";
import { FOCUS_COMPLETION_SOUND_DOCUMENT, FOCUS_DAILY_GOAL_DOCUMENT } from "../../productivity/focus/focusState";
import { FocusTimer } from "../../productivity/focus/focusTimer";
import { HabitStore, initialHabitState } from "../../productivity/habits/habitStore";
import { isImageHeld } from "../../shared/kit/heldImages";
import { OverlayStore } from "../../shared/kit/overlayStore";
import { SETTING_FIELDS } from "../../shared/settings/fields";
import { SettingsStore } from "../../shared/settings/settingsStore";
import type { StoredSettings } from "../../shared/settings/fields";
import { chooseFromMenu } from "../../test/menu";
import { NotificationSettings } from "../../shared/notifier/notificationSettings";
import { QuickNoteShortcut } from "../frame/quickNoteShortcut";
import { shortcutRows } from "../frame/shortcutList";
import { UiStore, initialUiState } from "../frame/uiStore";
import { Navigator as navigator } from "../frame/navigator";
import { ONBOARDING_DOCUMENT } from "../onboarding/onboardingState";
import { OnboardingStore } from "../onboarding/onboardingStore";
import SettingsPage from "./SettingsPage";
import { SettingsOwners } from "./settingsOwners";

const owners = { ...SettingsOwners };
// Drawing a pane of the whole page takes seconds on a busy machine.
const paneTimeoutMs = 20_000;
let saves: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  SettingsStore.setState({ language: "en", userName: "", launchAtLogin: false, keepInTray: false, material: true, appearance: "system" });
  UiStore.setState(initialUiState(), true);
  deviceSession.store.setState(initialDeviceState(), true);
  firmwareUpdater.store.setState({ state: initialFirmwareState() });
  FocusTimer.setState({ dailyGoal: 4, completionSoundEnabled: false });
  saves = vi.spyOn(documents, "save").mockImplementation(() => undefined);
  SettingsOwners.notificationsAllowed = () => Promise.resolve(null);
  SettingsOwners.dataFolder = () => Promise.resolve(null);
});

afterEach(() => {
  Object.assign(SettingsOwners, owners);
  OverlayStore.setState({ menu: null, confirm: null });
  vi.restoreAllMocks();
});

const savedSetting = <K extends keyof StoredSettings>(name: K) =>
  saves.mock.calls.filter(([key]) => key === SETTING_FIELDS[name].key).map(([, value]) => value);

async function showPane(name: string) {
  render(<SettingsPage />);
  await act(async () => fireEvent.click(screen.getByRole("radio", { name })));
}

describe("the general pane", () => {
  it.each([
    { label: "Start with Windows", name: "launchAtLogin", before: false },
    { label: "Translucent window", name: "material", before: true },
    { label: "Keep running in the tray", name: "keepInTray", before: false },
  ] as const)("the switch $label saves and applies $name", async ({ label, name, before }) => {
    await showPane("General");
    await act(async () => fireEvent.click(screen.getByRole("switch", { name: new RegExp(label, "i") })));
    expect(SettingsStore.getState()[name]).toBe(!before);
    expect(savedSetting(name)).toEqual([!before]);
  });

  it("disables the material switch when the system cannot show it, and says why", async () => {
    await showPane("General"); // the browser preview reports a system without the material
    expect(await screen.findByText("Requires Windows 11.")).toBeTruthy();
    expect((screen.getByRole("switch", { name: "Translucent window" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("saves the name untrimmed on every keystroke", async () => {
    await showPane("General");
    const field = screen.getByRole("textbox", { name: "Name for greetings" });
    fireEvent.change(field, { target: { value: "Ann" } });
    fireEvent.change(field, { target: { value: "Ann " } });
    expect(savedSetting("userName")).toEqual(["Ann", "Ann "]);
    expect(SettingsStore.getState().userName).toBe("Ann ");
  });

  it("switches the whole page's language at once, and records it in the setup", async () => {
    await showPane("General");
    chooseFromMenu(screen.getByRole("button", { name: "Language" }), "Русский");
    expect(savedSetting("language")).toEqual(["ru"]);
    expect(OnboardingStore.getState().state.selectedLanguage).toBe("ru");
    expect(saves).toHaveBeenCalledWith(ONBOARDING_DOCUMENT, expect.objectContaining({ selectedLanguage: "ru" }));
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Настройки");
    chooseFromMenu(screen.getByRole("button", { name: "Язык" }), "O'zbekcha");
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Sozlamalar");
  });

  it("applies the appearance and lists the shortcuts with Win for Super and off translated", async () => {
    await showPane("General");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: "Dark" })));
    expect(SettingsStore.getState()).toMatchObject({ appearance: "dark", dark: true });
    expect(savedSetting("appearance")).toEqual(["dark"]);
    chooseFromMenu(screen.getByRole("button", { name: "Quick note shortcut" }), "Win+Alt+N");
    expect(savedSetting("quickNoteShortcut")).toEqual(["Super+Alt+N"]);
    chooseFromMenu(screen.getByRole("button", { name: "Quick note shortcut" }), "Off");
    expect(SettingsStore.getState().quickNoteShortcut).toBe("off");
  });
});

describe("the quick-note shortcut", () => {
  it.each([
    { platform: "windows", name: "Win+Alt+N" },
    { platform: "linux", name: "Super+Alt+N" },
  ])("names the Super key as $platform does, in the picker and in the shortcuts dialog", async ({ platform, name }) => {
    if (platform === "linux") document.documentElement.dataset.platform = "linux";
    try {
      SettingsStore.setState({ quickNoteShortcut: "Super+Alt+N" });
      await showPane("General");
      expect(screen.getByRole("button", { name: "Quick note shortcut" }).textContent).toContain(name);
      const listed = shortcutRows("Super+Alt+N").find((row) => row.labels.includes("win.shortcut"));
      expect(listed?.keys.join("+")).toBe(name);
    } finally {
      delete document.documentElement.dataset.platform;
    }
    }, paneTimeoutMs);

  it("is moved to the chosen keys at once, not only stored", async () => {
    const choose = vi.spyOn(QuickNoteShortcut, "choose").mockResolvedValue(undefined);
    await showPane("General");
    chooseFromMenu(screen.getByRole("button", { name: "Quick note shortcut" }), "Ctrl+Shift+Space");
    chooseFromMenu(screen.getByRole("button", { name: "Quick note shortcut" }), "Off");
    expect(choose.mock.calls).toEqual([["Ctrl+Shift+Space"], ["off"]]);
  });
});

describe("the desktop's own words", () => {
  afterEach(() => delete document.documentElement.dataset.platform);

  it.each([
    ["windows", undefined, ["Start with Windows", "Windows", "Translucent window"], ["Start at log-in", "Desktop"]],
    ["linux", "linux", ["Start at log-in", "Desktop"], ["Start with Windows", "Windows", "Translucent window", "Requires Windows 11."]],
  ])("the general pane on %s", async (_, platform, shown, absent) => {
    if (platform) document.documentElement.dataset.platform = platform;
    await showPane("General");
    await act(async () => undefined);
    for (const text of shown) expect(screen.getAllByText(text).length, text).toBeGreaterThan(0);
    for (const text of absent) expect(screen.queryByText(text), text).toBeNull();
  });

  it.each([
    ["windows", undefined, null, "Windows notifications are off for Qorvex.", true],
    ["a Linux desktop with a known notification settings tool", "linux", ["notifications"], "This desktop has no notification service.", true],
    ["a Linux desktop without one", "linux", [], "This desktop has no notification service.", false],
    ["a Linux page outside the program", "linux", null, "This desktop has no notification service.", false],
  ])("the focus pane on %s", async (_, platform, pages, warning, button) => {
    if (platform) document.documentElement.dataset.platform = platform;
    vi.spyOn(NotificationSettings, "pages").mockReturnValue(pages);
    SettingsOwners.notificationsAllowed = () => Promise.resolve(false);
    await showPane("Focus");
    expect(await screen.findByText(warning)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Notification settings" }) !== null).toBe(button);
  });
});

describe("the focus pane", () => {
  it("steps the daily goal within 1 to 24 and saves it", async () => {
    FocusTimer.setState({ dailyGoal: 24 });
    await showPane("Focus");
    const [minus, plus] = screen.getAllByRole("button", { name: /^[−+]$/ }) as HTMLButtonElement[];
    expect(plus.disabled).toBe(true);
    await act(async () => fireEvent.click(minus));
    expect(FocusTimer.getState().dailyGoal).toBe(23);
    expect(saves).toHaveBeenCalledWith(FOCUS_DAILY_GOAL_DOCUMENT, 23);
  });

  it.each([
    { label: "Completion sound", read: () => FocusTimer.getState().completionSoundEnabled, key: FOCUS_COMPLETION_SOUND_DOCUMENT },
    { label: "Notifications", read: () => SettingsStore.getState().notificationsEnabled, key: SETTING_FIELDS.notificationsEnabled.key },
    { label: "Bring the note back after focus", read: () => SettingsStore.getState().restorePinnedNoteAfterFocus, key: SETTING_FIELDS.restorePinnedNoteAfterFocus.key },
    { label: "Bring the note back on reconnect", read: () => SettingsStore.getState().restoreNoteAfterReconnect, key: SETTING_FIELDS.restoreNoteAfterReconnect.key },
  ])("the switch $label saves and applies its value", async ({ label, read, key }) => {
    await showPane("Focus");
    const before = read();
    await act(async () => fireEvent.click(screen.getByRole("switch", { name: new RegExp(`^${label}`, "i") })));
    expect(read()).toBe(!before);
    expect(saves).toHaveBeenCalledWith(key, !before);
  });

  it.each([
    { platform: "windows", lines: ["Windows notifications are off for Qorvex.", "Windows notifications are off for Qorvex."] },
    { platform: "linux", lines: ["This desktop has no notification service.", "The test notification was not shown."] },
  ])("on $platform, a failed test after the warning says what happened, never a switch to look for", async ({ platform, lines }) => {
    if (platform === "linux") document.documentElement.dataset.platform = "linux";
    try {
      SettingsOwners.notificationsAllowed = () => Promise.resolve(false);
      SettingsOwners.testNotification = () => Promise.resolve(false);
      await showPane("Focus");
      await screen.findByText(lines[0], { selector: ".set-warning" });
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test notification" })));
      expect([...document.querySelectorAll(".set-status-text > span")].map((line) => line.textContent)).toEqual(lines);
      if (platform === "linux") expect(document.body.textContent).not.toMatch(/notifications are off/i);
    } finally {
      delete document.documentElement.dataset.platform;
    }
    }, paneTimeoutMs);

  it("warns when the system does not allow notifications and shows the test's outcome", async () => {
    SettingsOwners.notificationsAllowed = () => Promise.resolve(false);
    SettingsOwners.testNotification = () => Promise.resolve(true);
    await showPane("Focus");
    expect(screen.getAllByText(/notifications are off/i)).toHaveLength(1);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test notification" })));
    expect(screen.getByText("Shown as a notification")).toBeTruthy();
  });

  it("holds the focus guard's panel", async () => {
    await showPane("Focus");
    expect(screen.getByRole("switch", { name: "Remind me when Instagram is open" })).toBeTruthy();
  });
});

describe("the pane shown", () => {
  it("is the device pane during a firmware update, until a pane is asked for", async () => {
    deviceSession.store.setState({ firmwareUpdateSuspended: true });
    render(<SettingsPage />);
    expect(screen.getByRole("radio", { name: "Device" }).getAttribute("aria-checked")).toBe("true");
    act(() => navigator.openSettings("focus"));
    expect(screen.getByRole("radio", { name: "Focus" }).getAttribute("aria-checked")).toBe("true");
  });

  it.each([
    { name: "an update runs", fields: { experience: "transferring" } },
    { name: "the device's confirmation is deferred", fields: { experience: "validating", confirmationDeferred: true } },
  ] as const)("is the device pane with the hub while $name", async ({ fields }) => {
    firmwareUpdater.store.setState({ state: { ...initialFirmwareState(), ...fields } });
    render(<SettingsPage />);
    await act(async () => undefined);
    expect(screen.getByRole("radio", { name: "Device" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByRole("heading", { name: "Qorvex IO" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Update details" })).toBeTruthy();
  });

  it("is the asked-for pane when the page is shown again during an update", () => {
    act(() => navigator.openSettings("app"));
    deviceSession.store.setState({ firmwareUpdateSuspended: true });
    render(<SettingsPage />);
    expect(screen.getByRole("radio", { name: "App" }).getAttribute("aria-checked")).toBe("true");
  });
});

describe("the app pane", () => {
  const answerConfirm = async (answer: boolean) => {
    await act(async () => OverlayStore.getState().confirm?.resolve(answer));
  };

  // An image nothing holds while the pane is away is decoded anew at every visit, and the
  // engine keeps each of those decodes.
  it("shows only images that stay loaded while another pane or page is shown", async () => {
    await showPane("App");
    const sources = [...document.querySelectorAll("img")].map((image) => image.getAttribute("src") ?? "");
    expect(sources.length).toBeGreaterThan(0);
    expect(sources.filter((source) => !isImageHeld(source))).toEqual([]);
  });

  it("unpairs only after confirmation, and not with no device known: the link, the setup's device and the pairing go", async () => {
    const clear = vi.spyOn(pairingStore, "clear").mockResolvedValue();
    const disconnect = vi.spyOn(deviceSession, "disconnect").mockResolvedValue();
    OnboardingStore.setState((store) => ({ state: { ...store.state, connectedDeviceId: "QX-1", skippedDeviceConnection: true } }));
    await showPane("App");
    const row = () => screen.getByRole("button", { name: /Unpair/ }) as HTMLButtonElement;
    expect(row().disabled).toBe(true);
    act(() => deviceSession.store.setState((state) => ({ snapshot: { ...state.snapshot, deviceId: "QX-1" } })));
    expect(row().disabled).toBe(false);
    fireEvent.click(row());
    await answerConfirm(false);
    expect(clear).not.toHaveBeenCalled();
    fireEvent.click(row());
    await answerConfirm(true);
    expect(disconnect).toHaveBeenCalled();
    expect(clear).toHaveBeenCalledTimes(1);
    expect(OnboardingStore.getState().state).toMatchObject({ connectedDeviceId: null, skippedDeviceConnection: false });
    expect(saves).toHaveBeenCalledWith(ONBOARDING_DOCUMENT, expect.objectContaining({ connectedDeviceId: null }));
  });

  it("restarts the setup after confirmation; finishing it unchanged keeps the person's habits", async () => {
    HabitStore.setState(initialHabitState(), true);
    HabitStore.updateConfiguration("drink_water", true, 9, 60);
    HabitStore.setSleepEnabled(true);
    HabitStore.setSleepMinute(1320);
    const before = { configurations: HabitStore.getState().configurations, sleep: HabitStore.getState().sleepSchedule };
    OnboardingStore.setState((store) => ({ state: { ...store.state, onboardingCompleted: true, currentStep: "complete" } }));
    await showPane("App");
    const row = screen.getByRole("button", { name: /Run setup again/ });
    fireEvent.click(row);
    await answerConfirm(false);
    expect(OnboardingStore.getState().state.onboardingCompleted).toBe(true);
    fireEvent.click(row);
    await answerConfirm(true);
    expect(OnboardingStore.getState().state).toMatchObject({ onboardingCompleted: false, currentStep: "welcome", completedAt: null });
    expect(saves).toHaveBeenCalledWith(ONBOARDING_DOCUMENT, expect.objectContaining({ onboardingCompleted: false }));

    act(() => OnboardingStore.complete());
    const { configurations, sleepSchedule } = HabitStore.getState();
    const settings = (list: typeof configurations) => list.map(({ id, enabled, dailyTarget, reminderIntervalMinutes }) => ({ id, enabled, dailyTarget, reminderIntervalMinutes }));
    expect(settings(configurations)).toEqual(settings(before.configurations));
    expect(sleepSchedule).toMatchObject({ enabled: true, sleepMinute: 1320, wakeMinute: before.sleep.wakeMinute });
  });

  it("opens the privacy policy, an https page named /privacy", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await showPane("App");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Privacy policy" })));
    const [address] = open.mock.calls[0];
    expect(new URL(String(address))).toMatchObject({ protocol: "https:", pathname: "/privacy" });
  });

  it("locks the advanced rows during a firmware update and says why", async () => {
    SettingsOwners.restartSetup = vi.fn();
    act(() => navigator.openSettings("app"));
    deviceSession.store.setState({ firmwareUpdateSuspended: true });
    render(<SettingsPage />);
    for (const row of screen.getAllByRole("button").filter((b) => b.classList.contains("set-row"))) {
      expect((row as HTMLButtonElement).disabled).toBe(true);
    }
    expect(screen.getByRole("status").textContent).toMatch(/update/i);
  });
});
