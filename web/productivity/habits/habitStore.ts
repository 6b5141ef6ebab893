// Today's habit check-ins, the habits' configurations and the sleep schedule, each in its own
// document. A change saves the document it touched at once; the daily upkeep (`maintain`)
// starts a new day with zero counts and keeps stored instants from lying in the future.
import { documents as mainDocuments, type KvDocumentClient } from "../../core/documents";
import { localDayKey, type Instant } from "../../shared/day/calendarMath";
import { createStore, type Store } from "../../shared/kit/store";
import { clampCount, emptyDayCounts, HABIT_COUNT_FIELD, readHabitDayCounts, type HabitDayCounts } from "./habitCounts";
import {
  clampDailyTarget,
  clampReminderInterval,
  defaultHabitConfigurations,
  isHabitId,
  readHabitConfiguration,
  readHabitConfigurations,
  type HabitConfiguration,
  type HabitId,
} from "./habits";
import { dueConfigurations, nextReminderAt } from "./reminderTiming";
import { isRecord } from "../../shared/storedValue";
import { clampMinuteOfDay, defaultSleepSchedule, readSleepSchedule, type SleepSchedule } from "./sleepSchedule";

export const HABIT_COUNTS_DOCUMENT = "qorvex.native.habits.v1";
export const HABIT_CONFIGURATIONS_DOCUMENT = "qorvex.native.habit.configurations.v1";
export const SLEEP_SCHEDULE_DOCUMENT = "qorvex.native.habit.sleepSchedule.v1";

export interface HabitState {
  // Today's check-ins.
  state: HabitDayCounts;
  // The three habits, in their stored order.
  configurations: HabitConfiguration[];
  sleepSchedule: SleepSchedule;
}

export interface OnboardingSleep {
  enabled: boolean;
  sleepMinute: number;
  wakeMinute: number;
}

export interface HabitStoreEnvironment {
  documents: Pick<KvDocumentClient, "load" | "save">;
  now?: () => Instant;
}

// Every instant argument defaults to now.
export interface HabitActions {
  init(instant?: Instant): void;
  maintain(instant?: Instant): void;
  configuration(id: string): HabitConfiguration | null;
  completedToday(id: string): number;
  // The enabled habits whose count has reached the daily target.
  completedCount(): number;
  complete(id: string, instant?: Instant): void;
  undo(id: string, instant?: Instant): void;
  updateConfiguration(id: string, enabled: boolean, dailyTarget: number, reminderIntervalMinutes: number): void;
  setSleepEnabled(enabled: boolean): void;
  setSleepMinute(minute: number): void;
  setWakeMinute(minute: number): void;
  nextReminderDate(id: string, instant?: Instant): Instant | null;
  dueReminders(instant?: Instant): HabitConfiguration[];
  recordReminderSent(id: string, instant?: Instant): void;
  applyOnboardingHabits(configurations: readonly unknown[]): void;
  applyOnboardingSleep(schedule: OnboardingSleep): void;
}

export type HabitStoreApi = Store<HabitState> & HabitActions;

export function initialHabitState(now: Instant = Date.now()): HabitState {
  return {
    state: emptyDayCounts(now),
    configurations: defaultHabitConfigurations(now),
    sleepSchedule: defaultSleepSchedule(now),
  };
}

export function countOf(counts: HabitDayCounts, id: string): number {
  return isHabitId(id) ? counts[HABIT_COUNT_FIELD[id]] : 0;
}

export function selectCompletedCount(state: HabitState): number {
  return state.configurations.filter(
    (configuration) => configuration.enabled && countOf(state.state, configuration.id) >= configuration.dailyTarget,
  ).length;
}

function laterThan<T extends number | null>(value: T, instant: Instant): T | Instant {
  return value !== null && value > instant ? instant : value;
}

export function createHabitStore(env: HabitStoreEnvironment): HabitStoreApi {
  const now = env.now ?? Date.now;
  const store = createStore<HabitState>(() => initialHabitState(now()));

  function setCounts(counts: HabitDayCounts): void {
    store.setState({ state: counts });
    env.documents.save(HABIT_COUNTS_DOCUMENT, counts);
  }

  function setConfigurations(configurations: HabitConfiguration[]): void {
    store.setState({ configurations });
    env.documents.save(HABIT_CONFIGURATIONS_DOCUMENT, configurations);
  }

  function setSchedule(change: Partial<SleepSchedule>): void {
    const sleepSchedule = { ...store.getState().sleepSchedule, ...change, updatedAt: now() };
    store.setState({ sleepSchedule });
    env.documents.save(SLEEP_SCHEDULE_DOCUMENT, sleepSchedule);
  }

  function changeConfiguration(id: HabitId, change: (configuration: HabitConfiguration) => HabitConfiguration): void {
    setConfigurations(
      store.getState().configurations.map((configuration) => (configuration.id === id ? change(configuration) : configuration)),
    );
  }

  function maintain(instant: Instant = now()): void {
    let counts = store.getState().state;
    let countsChanged = false;
    if (counts.dayKey !== localDayKey(instant)) {
      counts = emptyDayCounts(instant);
      countsChanged = true;
    }
    for (const field of Object.values(HABIT_COUNT_FIELD)) {
      const clamped = clampCount(counts[field]);
      if (clamped !== counts[field]) {
        counts = { ...counts, [field]: clamped };
        countsChanged = true;
      }
    }
    if (countsChanged) setCounts(counts);

    const configurations = store.getState().configurations;
    const kept = configurations.map((configuration) => ({
      ...configuration,
      updatedAt: laterThan(configuration.updatedAt, instant),
      lastReminderAt: laterThan(configuration.lastReminderAt, instant),
      lastCompletedAt: laterThan(configuration.lastCompletedAt, instant),
      completedToday: countOf(counts, configuration.id),
    }));
    if (JSON.stringify(kept) !== JSON.stringify(configurations)) setConfigurations(kept);
  }

  function changeCount(id: HabitId, change: 1 | -1, instant: Instant): void {
    const counts = store.getState().state;
    const field = HABIT_COUNT_FIELD[id];
    const count = clampCount(counts[field] + change);
    setCounts({ ...counts, [field]: count, updatedAt: instant });
    changeConfiguration(id, (configuration) => ({ ...configuration, lastCompletedAt: instant, completedToday: count }));
  }

  function configuration(id: string): HabitConfiguration | null {
    return store.getState().configurations.find((entry) => entry.id === id) ?? null;
  }

  const actions: HabitActions = {
    init(instant = now()) {
      const counts = env.documents.load(HABIT_COUNTS_DOCUMENT, () => emptyDayCounts(instant), (value) =>
        readHabitDayCounts(value, instant),
      );
      const configurations = env.documents.load(
        HABIT_CONFIGURATIONS_DOCUMENT,
        () => defaultHabitConfigurations(instant),
        (value) => readHabitConfigurations(value, instant),
      );
      const sleepSchedule = env.documents.load(SLEEP_SCHEDULE_DOCUMENT, () => defaultSleepSchedule(instant), (value) =>
        readSleepSchedule(value, instant),
      );
      store.setState({ state: counts, configurations, sleepSchedule });
      maintain(instant);
      env.documents.save(HABIT_COUNTS_DOCUMENT, store.getState().state);
      env.documents.save(HABIT_CONFIGURATIONS_DOCUMENT, store.getState().configurations);
    },
    maintain,
    configuration,
    completedToday: (id) => countOf(store.getState().state, id),
    completedCount: () => selectCompletedCount(store.getState()),
    complete(id, instant = now()) {
      maintain(instant);
      const current = configuration(id);
      if (!current || countOf(store.getState().state, current.id) >= current.dailyTarget) return;
      changeCount(current.id, 1, instant);
    },
    undo(id, instant = now()) {
      maintain(instant);
      if (!isHabitId(id) || countOf(store.getState().state, id) <= 0) return;
      changeCount(id, -1, instant);
    },
    updateConfiguration(id, enabled, dailyTarget, reminderIntervalMinutes) {
      const current = configuration(id);
      if (!current) return;
      const target = Number.isFinite(dailyTarget) ? clampDailyTarget(dailyTarget) : current.dailyTarget;
      const interval = Number.isFinite(reminderIntervalMinutes)
        ? clampReminderInterval(reminderIntervalMinutes)
        : current.reminderIntervalMinutes;
      const on = typeof enabled === "boolean" ? enabled : current.enabled;
      if (on === current.enabled && target === current.dailyTarget && interval === current.reminderIntervalMinutes) return;
      // The reminder time counts from `updatedAt`: a new target alone must not move it.
      const timingChanged = on !== current.enabled || interval !== current.reminderIntervalMinutes;
      changeConfiguration(current.id, (entry) => ({
        ...entry,
        enabled: on,
        dailyTarget: target,
        reminderIntervalMinutes: interval,
        updatedAt: timingChanged ? now() : entry.updatedAt,
      }));
    },
    setSleepEnabled(enabled) {
      if (typeof enabled === "boolean") setSchedule({ enabled });
    },
    setSleepMinute(minute) {
      const sleepMinute = clampMinuteOfDay(minute);
      if (sleepMinute !== null) setSchedule({ sleepMinute });
    },
    setWakeMinute(minute) {
      const wakeMinute = clampMinuteOfDay(minute);
      if (wakeMinute !== null) setSchedule({ wakeMinute });
    },
    nextReminderDate(id, instant = now()) {
      const current = configuration(id);
      return current ? nextReminderAt(current, store.getState().state, instant) : null;
    },
    dueReminders(instant = now()) {
      maintain(instant);
      const { configurations, state } = store.getState();
      return dueConfigurations(configurations, state, instant);
    },
    recordReminderSent(id, instant = now()) {
      if (!configuration(id) || !isHabitId(id)) return;
      changeConfiguration(id, (entry) => ({ ...entry, lastReminderAt: instant }));
    },
    applyOnboardingHabits(entries) {
      const at = now();
      let configurations = store.getState().configurations;
      for (const entry of entries) {
        if (!isRecord(entry) || !isHabitId(entry.id)) continue;
        const id = entry.id;
        // Read like a stored entry, so a value out of range or of the wrong type is repaired.
        const applied = { ...readHabitConfiguration(id, entry, at), updatedAt: at };
        configurations = configurations.some((existing) => existing.id === id)
          ? configurations.map((existing) => (existing.id === id ? applied : existing))
          : [...configurations, applied];
      }
      setConfigurations(configurations);
    },
    applyOnboardingSleep(schedule) {
      const sleepMinute = clampMinuteOfDay(schedule.sleepMinute) ?? store.getState().sleepSchedule.sleepMinute;
      const wakeMinute = clampMinuteOfDay(schedule.wakeMinute) ?? store.getState().sleepSchedule.wakeMinute;
      setSchedule({ enabled: schedule.enabled === true && sleepMinute !== wakeMinute, sleepMinute, wakeMinute });
    },
  };
  return Object.assign(store, actions);
}

// What other features use of the habits: the records, the starting values that onboarding
// offers, the schedule reader, the sleep-window test and the minute-of-day text.
export { HABIT_IDS, defaultHabitConfigurations, type HabitConfiguration, type HabitId } from "./habits";
export type { HabitDayCounts } from "./habitCounts";
export {
  defaultSleepSchedule,
  formatMinuteOfDay,
  isInSleepWindow,
  readSleepSchedule,
  type SleepSchedule,
} from "./sleepSchedule";

// The main window's habits.
export const HabitStore: HabitStoreApi = createHabitStore({ documents: mainDocuments });
