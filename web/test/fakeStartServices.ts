// Fake features for the main window's start sequence: stores made with the fake store and
// actions that are spies. Every init, start and stop is also written to `order`, so a test
// can check the sequence's order across features.
import { vi, type Mock } from "vitest";
import type {
  DeviceView,
  FirmwareView,
  FocusView,
  OnboardingView,
  SettingsView,
  StartServices,
} from "../shared/feature/startServices";
import { createFakeStore, type FakeStore } from "./fakeStore";

type Spy = Mock<(...args: unknown[]) => unknown>;

export interface FakeStartServices {
  services: StartServices;
  order: string[];
  stores: {
    settings: FakeStore<SettingsView & { language: string }>;
    focus: FakeStore<FocusView>;
    notes: FakeStore<{ notes: unknown[] }>;
    device: FakeStore<DeviceView>;
    firmware: FakeStore<FirmwareView>;
    onboarding: FakeStore<OnboardingView>;
  };
  spy(path: string): Spy;
}

export function fakeStartServices(onboarding: Partial<OnboardingView> = {}): FakeStartServices {
  const order: string[] = [];
  const spies = new Map<string, Spy>();
  const spy = (path: string): Spy => {
    let fn = spies.get(path);
    if (!fn) {
      fn = vi.fn((..._args: unknown[]) => {
        order.push(path);
      }) as Spy;
      spies.set(path, fn);
    }
    return fn;
  };
  const stores = {
    settings: createFakeStore({
      keepInTray: false,
      restoreNoteAfterReconnect: false,
      restorePinnedNoteAfterFocus: false,
      language: "uz",
    }),
    focus: createFakeStore<FocusView>({ phase: "idle", activeSession: null }),
    notes: createFakeStore({ notes: [] as unknown[] }),
    device: createFakeStore<DeviceView>({ snapshot: { connectionState: "disconnected" }, firmwareUpdateSuspended: false }),
    firmware: createFakeStore<FirmwareView>({ state: { stage: "upToDate" }, lastFirmwareCheckAt: null }),
    onboarding: createFakeStore<OnboardingView>({ onboardingCompleted: false, currentStep: "welcome", ...onboarding }),
  };
  const services: StartServices = {
    settings: { store: stores.settings, init: spy("settings.init") as () => void },
    tasks: { init: spy("tasks.init"), refreshDay: spy("tasks.refreshDay") },
    focusTimer: { store: stores.focus, init: spy("focusTimer.init"), configure: spy("focusTimer.configure") },
    habits: { init: spy("habits.init"), maintain: spy("habits.maintain") },
    notes: {
      store: stores.notes,
      init: spy("notes.init"),
      resetRestoreGate: spy("notes.resetRestoreGate"),
      scheduleNoteRestore: spy("notes.scheduleNoteRestore"),
      cancelNoteRestore: spy("notes.cancelNoteRestore"),
    },
    device: {
      store: stores.device,
      init: spy("device.init"),
      isConnected: (snapshot) => snapshot.connectionState === "connected",
      startAutoConnection: spy("device.startAutoConnection"),
      stopAutoConnection: spy("device.stopAutoConnection"),
    },
    firmware: {
      store: stores.firmware,
      init: spy("firmware.init"),
      isUpdating: (state) => state.stage === "updating",
      checkForUpdate: spy("firmware.checkForUpdate"),
      deviceConnectionChanged: spy("firmware.deviceConnectionChanged"),
    },
    onboarding: {
      store: stores.onboarding,
      init: spy("onboarding.init") as () => void,
      complete: vi.fn(() => {
        order.push("onboarding.complete");
        stores.onboarding.setState({ onboardingCompleted: true, currentStep: "complete" });
      }),
    },
    guard: { init: spy("guard.init"), start: spy("guard.start"), stop: spy("guard.stop") },
    habitReminders: { start: spy("habitReminders.start"), stop: spy("habitReminders.stop") },
    pages: { hold: spy("pages.hold"), show: spy("pages.show") },
    shellActions: {
      support: spy("shellActions.support"),
      quit: spy("shellActions.quit"),
      newTask: spy("shellActions.newTask"),
      quickNote: spy("shellActions.quickNote"),
      startFocus: spy("shellActions.startFocus"),
      toggleSidebar: spy("shellActions.toggleSidebar"),
      clearDisplay: spy("shellActions.clearDisplay"),
      finishQuit: spy("shellActions.finishQuit"),
    },
    navigator: { navigate: spy("navigator.navigate"), celebrate: spy("navigator.celebrate") },
    ui: { openShortcuts: spy("ui.openShortcuts") },
    notifier: { trayHint: spy("notifier.trayHint"), firmwareAvailable: spy("notifier.firmwareAvailable") },
    previewPairingGuard: { install: spy("previewPairingGuard.install") },
    identity: {
      current: vi.fn(async () => {
        order.push("identity.current");
        return { id: "installation-1" };
      }),
    },
    heartbeat: { stop: spy("heartbeat.stop") },
    profileSync: { start: spy("profileSync.start"), stop: spy("profileSync.stop") },
    support: { start: spy("support.start") },
    traySync: { start: spy("traySync.start") },
    quickNoteShortcut: { apply: spy("quickNoteShortcut.apply") },
    autostartSync: { sync: spy("autostartSync.sync") },
    notificationRouting: { start: spy("notificationRouting.start") },
    wakeWatcher: { start: spy("wakeWatcher.start") },
    quickNoteBridge: { start: spy("quickNoteBridge.start") },
    prepareLaterScreens: vi.fn(async () => {
      order.push("prepareLaterScreens");
    }),
  };
  return { services, order, stores, spy };
}
