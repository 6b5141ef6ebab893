// Delivers the habit reminders that the habit store says are due, and the user's test
// reminders: first as a cue on the device, and when that does not succeed as a toast. One
// delivery at a time, at least 15 s apart (also across restarts), a habit that failed is
// retried later and later, and nothing goes out while the user sleeps, a firmware update runs
// or a focus session is active. The same loop keeps the device's copy of the sleep schedule.
import type { KvDocumentClient } from "../../core/documents";
import type { Instant } from "../../shared/day/calendarMath";
import { createStore, type Store } from "../../shared/kit/store";
import type { Language } from "../../shared/texts/language";
import type { DeliveryBlock as ReminderBlock, DeliveryFeedback as ReminderFeedback } from "./habitDelivery";
import type { HabitStoreApi } from "./habitStore";
import { isInSleepWindow, sleepWindow } from "./sleepSchedule";

export const DELIVERY_COOLDOWN_DOCUMENT = "qorvex.native.habits.deliveryCooldown.v1";
export const DELIVERY_SPACING_MS = 15_000;
export const LOOP_PERIOD_MS = 1000;
export const FEEDBACK_MS = 10_000;
export const WAKE_QUIET_MS = 10_000;
export const SLEEP_RESYNC_MS = 300_000;
const firstSyncSpacingMs = 30_000;
const laterSyncSpacingMs = 3000;
const maxFailures = 5;
const maxRetryDelayMs = 300_000;

export type { DeliveryBlock as ReminderBlock, DeliveryFeedback as ReminderFeedback } from "./habitDelivery";

export interface ReminderDeliveryState {
  // The habit whose reminder is being delivered.
  activeID: string | null;
  // Due habits, earliest first, then the queued test reminders that are not also due.
  pendingIDs: string[];
  feedback: Record<string, ReminderFeedback>;
  blockReason: ReminderBlock | null;
  // Whether the system lets the program show toasts.
  notificationsAllowed: boolean;
}

// What the loop needs of the device link.
export interface ReminderDevice {
  connected(): boolean;
  // A link to the device is being made; it is connected or not within a few seconds.
  linking(): boolean;
  connectionId(): number;
  // A firmware update holds the device or is in progress.
  updateBusy(): boolean;
  // True only when the device echoed the cue on the link it was sent on.
  sendHabitReminder(habitId: string): Promise<boolean>;
  syncSleepSchedule(schedule: { enabled: boolean; sleepMinute: number; wakeMinute: number }, now: Date): Promise<boolean>;
}

export interface ReminderEnvironment {
  habits: Pick<
    HabitStoreApi,
    "getState" | "maintain" | "dueReminders" | "configuration" | "nextReminderDate" | "recordReminderSent"
  >;
  device: ReminderDevice;
  notifier: {
    habitReminder(habitId: string, language: Language): Promise<boolean>;
    allowed(): Promise<boolean>;
  };
  documents: Pick<KvDocumentClient, "load" | "save">;
  focusActive(): boolean;
  language(): Language;
  now?: () => Instant;
  sleep?: (ms: number) => Promise<void>;
  log?: (event: string, data: Record<string, unknown>) => void;
}

export interface ReminderDeliveryActions {
  start(): void;
  stop(): void;
  refreshAuthorization(): Promise<void>;
  // Told false when the computer woke up.
  setAsleep(asleep: boolean): void;
  requestTest(habitId: string): void;
  tick(): Promise<void>;
  // One sleep-schedule step; the loop runs it after every tick.
  syncSleepSchedule(): Promise<void>;
}

export type ReminderDeliveryApi = Store<ReminderDeliveryState> & ReminderDeliveryActions;

// The wait after the n-th failure in a row (1..5): 30 s, 60 s, 120 s, 240 s, then 300 s.
export function retryDelayMs(failures: number): number {
  return Math.min(maxRetryDelayMs, DELIVERY_SPACING_MS * 2 ** failures);
}

export function initialReminderDeliveryState(): ReminderDeliveryState {
  return { activeID: null, pendingIDs: [], feedback: {}, blockReason: null, notificationsAllowed: true };
}

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}

function readCooldown(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createHabitReminderDelivery(env: ReminderEnvironment): ReminderDeliveryApi {
  const now = env.now ?? Date.now;
  const sleep = env.sleep ?? realSleep;
  const { habits, device, notifier } = env;
  const store = createStore<ReminderDeliveryState>(initialReminderDeliveryState);

  let loop: { cancelled: boolean } | null = null;
  let testQueue: string[] = [];
  const retryAt = new Map<string, Instant>();
  const failures = new Map<string, number>();
  const feedbackClearAt = new Map<string, Instant>();
  let cooldown = 0;
  let previousTick: Instant | null = null;
  let seenConnection: number | null = null;
  const sleepSync = { text: null as string | null, connection: null as number | null, at: 0, attemptAt: 0, ever: false };

  function saveCooldown(): void {
    env.documents.save(DELIVERY_COOLDOWN_DOCUMENT, cooldown);
  }

  function forgetRetries(counts: boolean): void {
    retryAt.clear();
    if (counts) failures.clear();
  }

  function setFeedback(id: string, value: ReminderFeedback | null, clearAt?: Instant): void {
    const feedback = { ...store.getState().feedback };
    if (value === null) delete feedback[id];
    else feedback[id] = value;
    if (clearAt === undefined) feedbackClearAt.delete(id);
    else feedbackClearAt.set(id, clearAt);
    store.setState({ feedback });
  }

  function setPending(ids: string[]): void {
    if (!sameIds(ids, store.getState().pendingIDs)) store.setState({ pendingIDs: ids });
  }

  function enabled(id: string): boolean {
    return habits.configuration(id)?.enabled === true;
  }

  function blockReasonAt(instant: Instant): ReminderBlock | null {
    if (isInSleepWindow(habits.getState().sleepSchedule, instant)) return "sleepWait";
    if (device.updateBusy()) return "updateWait";
    if (env.focusActive()) return "focusWait";
    return null;
  }

  function clearExpiredFeedback(instant: Instant): void {
    for (const [id, clearAt] of [...feedbackClearAt]) {
      if (clearAt <= instant) setFeedback(id, null);
    }
  }

  async function tryCue(id: string): Promise<boolean> {
    try {
      return await device.sendHabitReminder(id);
    } catch {
      return false;
    }
  }

  async function tryToast(id: string): Promise<boolean> {
    // The world may have changed while the cue was waiting for its echo.
    if (blockReasonAt(now()) !== null || !enabled(id)) return false;
    try {
      return await notifier.habitReminder(id, env.language());
    } catch {
      return false;
    }
  }

  async function deliver(id: string, wasDue: boolean, connected: boolean): Promise<void> {
    const editedAt = habits.configuration(id)?.updatedAt;
    store.setState({ activeID: id });
    setFeedback(id, "sending");
    cooldown = now() + DELIVERY_SPACING_MS;
    saveCooldown();

    let result: ReminderFeedback | null = null;
    if (connected && (await tryCue(id))) result = "sentDevice";
    else if (await tryToast(id)) result = "sentMac";

    const end = now();
    cooldown = Math.max(cooldown, end + DELIVERY_SPACING_MS);
    saveCooldown();
    store.setState({ activeID: null });

    if (result !== null) {
      // An edit during the delivery restarts the habit's interval from the edit instead.
      if (wasDue && habits.configuration(id)?.updatedAt === editedAt) habits.recordReminderSent(id, end);
      testQueue = testQueue.filter((queued) => queued !== id);
      retryAt.delete(id);
      failures.delete(id);
      setFeedback(id, result, end + FEEDBACK_MS);
    } else {
      const count = Math.min(maxFailures, (failures.get(id) ?? 0) + 1);
      failures.set(id, count);
      retryAt.set(id, end + retryDelayMs(count));
      setFeedback(id, "retry");
      env.log?.("habits.reminder-failed", { habit: id, failures: count });
    }

    const due: string[] = habits.dueReminders(end).map((entry) => entry.id);
    const waitingTests = testQueue.filter((queued) => {
      const next = habits.nextReminderDate(queued, end);
      return next === null || next > end;
    });
    setPending([...due, ...waitingTests]);
  }

  async function tick(): Promise<void> {
    const at = now();
    habits.maintain(at);
    clearExpiredFeedback(at);
    if (previousTick !== null && previousTick > at) {
      // The clock went back: the stored instants no longer say how long ago anything was.
      cooldown = at + DELIVERY_SPACING_MS;
      forgetRetries(false);
    }
    previousTick = at;

    testQueue = testQueue.filter(enabled);
    const due: string[] = habits.dueReminders(at).map((entry) => entry.id);
    const candidates = [...due, ...testQueue.filter((id) => !due.includes(id))];
    setPending(candidates);

    const connected = device.connected();
    const connection = connected ? device.connectionId() : null;
    if (connected && connection !== seenConnection) forgetRetries(true);
    seenConnection = connection;

    const blockReason = blockReasonAt(at);
    if (blockReason !== store.getState().blockReason) store.setState({ blockReason });
    if (blockReason !== null || store.getState().activeID !== null || at < cooldown) return;
    // A reminder goes to the device once its link is ready, not to the desktop in the moment
    // before the device would have taken it (as at the start, when one is due at once).
    if (device.linking()) return;

    const chosen = candidates.find((id) => (retryAt.get(id) ?? 0) <= at);
    if (chosen === undefined) return;
    await deliver(chosen, due.includes(chosen), connected);
  }

  async function syncSleepSchedule(): Promise<void> {
    if (!device.connected() || device.updateBusy()) {
      sleepSync.connection = null;
      return;
    }
    const at = now();
    const schedule = habits.getState().sleepSchedule;
    const text = JSON.stringify(schedule);
    const connection = device.connectionId();
    const clockWentBack = at < sleepSync.at;
    const needed =
      text !== sleepSync.text || connection !== sleepSync.connection || at - sleepSync.at >= SLEEP_RESYNC_MS || clockWentBack;
    if (!needed) return;
    const spacing = sleepSync.ever ? laterSyncSpacingMs : firstSyncSpacingMs;
    if (at >= sleepSync.attemptAt && at - sleepSync.attemptAt < spacing) return;
    sleepSync.attemptAt = at;
    let synced = false;
    try {
      synced = await device.syncSleepSchedule(sleepWindow(schedule), new Date(at));
    } catch {
      synced = false;
    }
    if (!synced) return;
    Object.assign(sleepSync, { text, connection, at, ever: true });
  }

  async function refreshAuthorization(): Promise<void> {
    let allowed = true;
    try {
      allowed = await notifier.allowed();
    } catch {
      allowed = true;
    }
    if (allowed && !store.getState().notificationsAllowed) forgetRetries(true);
    store.setState({ notificationsAllowed: allowed });
  }

  async function runLoop(token: { cancelled: boolean }): Promise<void> {
    await refreshAuthorization();
    while (!token.cancelled) {
      try {
        await tick();
        if (token.cancelled) break;
        await syncSleepSchedule();
      } catch (error) {
        env.log?.("habits.reminder-tick-failed", { error: String(error).slice(0, 200) });
      }
      if (token.cancelled) break;
      await sleep(LOOP_PERIOD_MS);
    }
  }

  const actions: ReminderDeliveryActions = {
    start() {
      if (loop !== null && !loop.cancelled) return;
      const stored = env.documents.load(DELIVERY_COOLDOWN_DOCUMENT, () => 0, readCooldown);
      // A cool-down stored far ahead (a clock that was wrong) must not hold the start back.
      cooldown = Math.min(stored, now() + DELIVERY_SPACING_MS);
      const token = { cancelled: false };
      loop = token;
      void runLoop(token);
    },
    stop() {
      if (loop) loop.cancelled = true;
      loop = null;
    },
    refreshAuthorization,
    setAsleep(asleep) {
      if (asleep) return;
      cooldown = Math.max(cooldown, now() + WAKE_QUIET_MS);
      sleepSync.at = 0;
    },
    requestTest(habitId) {
      if (!enabled(habitId) || store.getState().activeID === habitId || testQueue.includes(habitId)) return;
      testQueue = [...testQueue, habitId];
      retryAt.delete(habitId);
      setFeedback(habitId, "queued");
      void tick().catch(() => undefined);
    },
    tick,
    syncSleepSchedule,
  };
  return Object.assign(store, actions);
}
