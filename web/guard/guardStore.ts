// The focus guard of the main window: its state, its one-second loop and its settings. While
// the guard is on and the device is connected it asks the native sampler about the
// foreground window once a second; the visit tracker decides when the device gets a cue:
// "QORVEX:INSTAGRAM_DETECTED" while a focus session runs, "QORVEX:ANGRY" otherwise.
import { call } from "../core/bridge";
import { documents as mainDocuments, type KvDocumentClient } from "../core/documents";
import type { GuardSample } from "../core/commands";
import { createStore, type Store } from "../shared/kit/store";
import type { ObservableStore } from "../shared/feature/startServices";
import { type DeviceCommand, DeviceCommands, deviceSession, isConnected } from "../device/public";
import { FocusTimer } from "../productivity/focus/public";
import { HabitStore, isInSleepWindow } from "../productivity/habits/public";
import { GuardVisit, NUDGE_SPACING_SECONDS } from "./guardVisit";
import {
  DEFAULT_GUARD_BROWSERS,
  GUARD_BROWSERS,
  GUARD_DOCUMENT,
  defaultGuardPreferences,
  effectiveGrace,
  readGuardPreferences,
  type GuardPreferences,
} from "./guardPreferences";

export const TICK_MS = 1000;
export const FOCUS_NUDGE_LIMIT = 3;
export const IDLE_LIMIT_SECONDS = 60;
const UNLIMITED = Number.MAX_SAFE_INTEGER;

export type BrowserAccess = "ready" | "waiting" | "off" | "openBrowser";
export type DeviceTestMessage = "deviceSent" | "deviceUnavailable";

export interface GuardState {
  preferences: GuardPreferences;
  access: Partial<Record<string, BrowserAccess>>;
  reminderCount: number;
  snoozed: boolean;
  deviceMessage: DeviceTestMessage | null;
}

export function initialGuardState(): GuardState {
  return { preferences: defaultGuardPreferences(), access: {}, reminderCount: 0, snoozed: false, deviceMessage: null };
}

// What the guard reads of the device and how it sends a cue.
export interface GuardDevice {
  connected(): boolean;
  // A device exchange is under way.
  busy(): boolean;
  // A firmware update holds the port.
  firmwareBusy(): boolean;
  // True when the line was written; never rejects.
  sendAsync(command: DeviceCommand): Promise<boolean>;
}

export interface GuardFocusView {
  phase: string;
  activeSession: { id: string; kind: string; distractionCount: number } | null;
}

export interface GuardFocus extends ObservableStore<GuardFocusView> {
  recordDistractionReminder(): void;
}

export interface GuardEnvironment {
  documents: Pick<KvDocumentClient, "load" | "save">;
  sample(enabled: string[]): Promise<GuardSample>;
  runningBrowsers(): Promise<string[]>;
  device: GuardDevice;
  focus: GuardFocus;
  // The wall-clock time lies in the user's sleep window.
  asleep(now: number): boolean;
  monotonicSeconds(): number;
  now(): number;
  newId(): string;
}

export interface GuardActions {
  init(): void;
  start(): void;
  stop(): void;
  invalidate(): void;
  setEnabled(enabled: boolean): void;
  setGrace(seconds: number): void;
  setBrowser(id: string, selected: boolean): void;
  refreshAccess(): Promise<void>;
  snooze(): void;
  testDevice(): Promise<void>;
  // One pass of the loop; the interval runs it every TICK_MS.
  tick(): Promise<void>;
}

export type GuardStoreApi = Store<GuardState> & GuardActions & { visit: GuardVisit };

export function createGuardStore(env: GuardEnvironment): GuardStoreApi {
  const store = createStore<GuardState>(initialGuardState);
  const visit = new GuardVisit();
  const outsideFocusSessionId = env.newId();
  let timer: ReturnType<typeof setInterval> | null = null;
  let stopFocusWatch: (() => void) | null = null;
  let sampleInFlight = false;
  let guardGeneration = 0;
  let lastNudgeAt: number | null = null;

  const focusSessionRunning = (focus = env.focus.getState()) =>
    focus.phase === "running" && focus.activeSession?.kind === "focus";
  const guardSessionId = () => {
    const focus = env.focus.getState();
    return focusSessionRunning(focus) && focus.activeSession ? focus.activeSession.id : outsideFocusSessionId;
  };
  // The count a focus session already holds, and its cap; outside focus there is no cap.
  const counting = (inFocus: boolean) =>
    inFocus
      ? { distractions: env.focus.getState().activeSession?.distractionCount ?? 0, limit: FOCUS_NUDGE_LIMIT }
      : { distractions: 0, limit: UNLIMITED };
  const canRemind = (idleSeconds: number) =>
    store.getState().preferences.enabled &&
    env.device.connected() &&
    !env.device.firmwareBusy() &&
    !env.device.busy() &&
    !env.asleep(env.now()) &&
    idleSeconds < IDLE_LIMIT_SECONDS;
  const copyCount = () => store.setState({ reminderCount: visit.count });

  function save(preferences: GuardPreferences): void {
    store.setState({ preferences });
    env.documents.save(GUARD_DOCUMENT, {
      enabled: preferences.enabled,
      graceSeconds: preferences.graceSeconds,
      browsers: preferences.browsers,
    });
  }

  function invalidate(): void {
    guardGeneration += 1;
    visit.interruptVisit();
  }

  async function tick(): Promise<void> {
    const now = env.monotonicSeconds();
    const snoozed = now < visit.snoozedUntil;
    if (snoozed !== store.getState().snoozed) store.setState({ snoozed });
    const preferences = store.getState().preferences;
    const grace = effectiveGrace(preferences.graceSeconds);
    if (!preferences.enabled || snoozed || !env.device.connected()) {
      const inFocus = focusSessionRunning();
      visit.sample({ instagram: false, sessionId: guardSessionId(), eligible: false, time: now, grace, ...counting(inFocus), spacingAllowed: true });
      copyCount();
      return;
    }
    if (sampleInFlight) return;
    sampleInFlight = true;
    const generation = guardGeneration;
    const sessionId = guardSessionId();
    const inFocus = focusSessionRunning();
    let answer: GuardSample;
    try {
      answer = await env.sample(preferences.browsers);
    } catch {
      sampleInFlight = false;
      visit.interruptVisit();
      return;
    }
    sampleInFlight = false;
    const counts =
      guardGeneration === generation &&
      guardSessionId() === sessionId &&
      focusSessionRunning() === inFocus &&
      answer.browser !== null &&
      preferences.browsers.includes(answer.browser) &&
      answer.readable === true &&
      answer.privateWindow === false &&
      canRemind(answer.idleSeconds);
    if (!counts) {
      visit.sample({ instagram: false, sessionId, eligible: false, time: env.monotonicSeconds(), grace, ...counting(inFocus), spacingAllowed: true });
      copyCount();
      return;
    }
    const time = env.monotonicSeconds();
    const spacingAllowed = lastNudgeAt === null || time - lastNudgeAt >= NUDGE_SPACING_SECONDS;
    const due = visit.sample({ instagram: answer.instagram === true, sessionId, eligible: true, time, grace, ...counting(inFocus), spacingAllowed });
    copyCount();
    if (!due) return;
    lastNudgeAt = time;
    const written = await env.device.sendAsync(inFocus ? DeviceCommands.instagramDetected : DeviceCommands.angry);
    if (visit.sessionID !== sessionId) return;
    if (!written) {
      visit.discardUndeliveredReminder();
    } else if (inFocus && env.focus.getState().activeSession?.id === sessionId) {
      env.focus.recordDistractionReminder();
    }
    copyCount();
  }

  async function refreshAccess(): Promise<void> {
    let running: string[];
    try {
      const answer = await env.runningBrowsers();
      running = Array.isArray(answer) ? answer : [];
    } catch {
      running = [];
    }
    const selected = store.getState().preferences.browsers;
    const access: Record<string, BrowserAccess> = {};
    for (const { id } of GUARD_BROWSERS) {
      const isSelected = selected.includes(id);
      const isRunning = running.includes(id);
      access[id] = isSelected ? (isRunning ? "ready" : "waiting") : isRunning ? "off" : "openBrowser";
    }
    store.setState({ access });
  }

  const actions: GuardActions = {
    init() {
      // A missing document reads as the empty object would: every field at its default.
      store.setState({ preferences: env.documents.load(GUARD_DOCUMENT, defaultGuardPreferences, readGuardPreferences) });
    },
    start() {
      if (timer !== null) return;
      stopFocusWatch ??= env.focus.subscribe((state, previous) => {
        if (state.phase !== previous.phase) invalidate();
      });
      timer = setInterval(() => void tick(), TICK_MS);
    },
    stop() {
      if (timer !== null) clearInterval(timer);
      timer = null;
      invalidate();
    },
    invalidate,
    setEnabled(enabled) {
      const current = store.getState().preferences;
      const browsers = enabled && current.browsers.length === 0 ? [...DEFAULT_GUARD_BROWSERS] : current.browsers;
      save({ ...current, enabled, browsers });
      invalidate();
      void refreshAccess();
    },
    setGrace(seconds) {
      save({ ...store.getState().preferences, graceSeconds: effectiveGrace(seconds) });
      invalidate();
    },
    setBrowser(id, selected) {
      const current = store.getState().preferences;
      const browsers = selected
        ? current.browsers.includes(id)
          ? [...new Set(current.browsers)]
          : [...new Set(current.browsers), id]
        : current.browsers.filter((browser) => browser !== id);
      save({ ...current, browsers });
      invalidate();
      void refreshAccess();
    },
    refreshAccess,
    snooze() {
      visit.snooze(env.monotonicSeconds());
      store.setState({ snoozed: true });
      invalidate();
    },
    async testDevice() {
      const focusActive = ["running", "paused"].includes(env.focus.getState().phase);
      if (!env.device.connected() || env.device.firmwareBusy() || focusActive) {
        store.setState({ deviceMessage: "deviceUnavailable" });
        return;
      }
      store.setState({ deviceMessage: null });
      const written = await env.device.sendAsync(DeviceCommands.angry);
      store.setState({ deviceMessage: written ? "deviceSent" : "deviceUnavailable" });
    },
    tick,
  };
  return Object.assign(store, actions, { visit });
}

const deviceState = () => deviceSession.store.getState();

// The main window's guard.
export const GuardStore: GuardStoreApi = createGuardStore({
  documents: mainDocuments,
  sample: (enabled) => call("guard_sample", { enabled }),
  runningBrowsers: () => call("guard_running_browsers"),
  device: {
    connected: () => isConnected(deviceState().snapshot),
    busy: () => deviceState().snapshot.queueDepth !== 0,
    firmwareBusy: () => deviceState().firmwareUpdateSuspended,
    sendAsync: (command) => deviceSession.sendAsync(command),
  },
  focus: FocusTimer,
  asleep: (now) => isInSleepWindow(HabitStore.getState().sleepSchedule, now),
  monotonicSeconds: () => performance.now() / 1000,
  now: () => Date.now(),
  newId: () => crypto.randomUUID(),
});
