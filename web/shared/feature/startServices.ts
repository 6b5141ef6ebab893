// What the start sequence needs of the features, as small interfaces. The sequence imports
// no feature: each hands its services in through its registration as it exists, and the
// sequence skips the steps of the ones it was not given.
import type { ComponentType } from "react";

// A store as the sequence reads it: the current state and a listener that is told the new
// and the previous state on every change (the shape of the kit's store primitive).
export interface ObservableStore<S> {
  getState(): S;
  subscribe(listener: (state: S, previous: S) => void): () => void;
}

export interface SettingsView {
  keepInTray: boolean;
  restoreNoteAfterReconnect: boolean;
  restorePinnedNoteAfterFocus: boolean;
}

export type FocusPhase = "idle" | "running" | "paused" | "completed";

export interface FocusView {
  phase: FocusPhase;
  activeSession?: { kind: string } | null;
}

export interface DeviceView {
  snapshot: { connectionState: string };
  firmwareUpdateSuspended: boolean;
}

export interface FirmwareStateView {
  stage: string;
  manifest?: { firmwareVersion?: string | null } | null;
  deviceInfo?: { protocolVersion?: number | string | null } | null;
}

export interface FirmwareView {
  state: FirmwareStateView;
  lastFirmwareCheckAt: number | null;
}

export interface OnboardingView {
  onboardingCompleted: boolean;
  currentStep: string;
}

export interface StartServices {
  // Both inits resolve once the texts of the language their screen draws in are loaded.
  settings?: { store: ObservableStore<SettingsView>; init(): void | Promise<void> };
  tasks?: { init(): void; refreshDay(): void };
  focusTimer?: { store: ObservableStore<FocusView>; init(): void; configure(): void };
  habits?: { init(): void; maintain(): void };
  notes?: {
    store: ObservableStore<{ notes: unknown }>;
    init(): void;
    resetRestoreGate(): void;
    scheduleNoteRestore(delayMs: number, force: boolean): void;
    cancelNoteRestore(): void;
  };
  device?: {
    store: ObservableStore<DeviceView>;
    init(): void;
    isConnected(snapshot: DeviceView["snapshot"]): boolean;
    startAutoConnection(): void;
    stopAutoConnection(): void;
  };
  firmware?: {
    store: ObservableStore<FirmwareView>;
    init(): void;
    isUpdating(state: FirmwareStateView): boolean;
    checkForUpdate(silent: boolean): void;
    deviceConnectionChanged(connected: boolean): void;
  };
  onboarding?: { store: ObservableStore<OnboardingView>; init(): void | Promise<void>; complete(): void };
  guard?: { init(): void; start(): void; stop(): void };
  habitReminders?: { start(): void; stop(): void };
  // The root component of the main window; a placeholder stands in until the frame exists.
  root?: ComponentType;
  // Plugs the features into the frame (its links and registry); run once their first stores
  // have started, so that a frame already drawn never shows a store before its document.
  linkFrame?: () => void;
  // Whether the first-run setup is complete, known before the onboarding store has started:
  // the frame is then drawn and shown before the features' code is loaded.
  setupComplete?: () => boolean;
  // On a home whose setup has not begun, has the root draw the setup's welcome step before
  // the setup's store has started; then the step is drawn and shown as a set-up home's frame
  // is, before the rest. Resolves to whether it will.
  setupIntro?: () => Promise<boolean>;
  // Loads the setup screen's code; on a new home asked for beside the rest's, not once the
  // rest has arrived and run.
  preloadSetupScreen?: () => Promise<unknown>;
  // Loads the code of the screen the root shows first, so that the window shows it drawn.
  preloadFirstScreen?: () => Promise<void>;
  // Fetches the other screens' code once the window is up, while the page is idle.
  prepareLaterScreens?: () => Promise<void>;
  // The frame's actions behind the keyboard shortcuts and the quit flow.
  shellActions?: {
    support(): void;
    quit(): void;
    newTask(): void;
    quickNote(): void;
    startFocus(): void;
    toggleSidebar(): void;
    clearDisplay(): void;
    finishQuit(): void;
  };
  navigator?: { navigate(section: string): void; celebrate(): void };
  // Opens the keyboard-shortcuts panel of the frame.
  ui?: { openShortcuts(): void };
  // The frame drawn without its pages (`hold`), and with them (`show`), once the stores they
  // read have started.
  pages?: { hold(): void; show(): void };
  notifier?: { trayHint(): void; firmwareAvailable(version: string): void };
  // Outside the program: the check the cloud client runs before pairing.
  previewPairingGuard?: { install(): void };
  identity?: { current(): Promise<unknown> };
  heartbeat?: { stop(): void };
  profileSync?: { start(): void; stop(): void };
  support?: { start(): void };
  traySync?: { start(): void };
  quickNoteShortcut?: { apply(): void };
  autostartSync?: { sync(): void };
  notificationRouting?: { start(): void };
  wakeWatcher?: { start(): void };
  quickNoteBridge?: { start(): void };
}

// Adapts a store whose state holds what the sequence needs in another shape.
export function mapStore<S, V>(store: ObservableStore<S>, view: (state: S) => V): ObservableStore<V> {
  return {
    getState: () => view(store.getState()),
    subscribe: (listener) => store.subscribe((state, previous) => listener(view(state), view(previous))),
  };
}
