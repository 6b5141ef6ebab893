// The nightly window in which no reminders are delivered, given as minutes of the local day.
import { minuteOfDay, wholeMinuteOfDay, type Instant } from "../../shared/day/calendarMath";
import { finiteNumber as finite, isRecord } from "../../shared/storedValue";

export interface SleepSchedule {
  enabled: boolean;
  sleepMinute: number;
  wakeMinute: number;
  updatedAt: Instant;
}

const MINUTES_PER_DAY = 1440;
export const DEFAULT_SLEEP_MINUTE = 1380;
export const DEFAULT_WAKE_MINUTE = 450;

export function defaultSleepSchedule(now: Instant): SleepSchedule {
  return { enabled: false, sleepMinute: DEFAULT_SLEEP_MINUTE, wakeMinute: DEFAULT_WAKE_MINUTE, updatedAt: now };
}

// A whole minute of the day, 0..1439; a value that is not a number is null.
export function clampMinuteOfDay(minute: number): number | null {
  if (!Number.isFinite(minute)) return null;
  return Math.min(MINUTES_PER_DAY - 1, Math.max(0, Math.round(minute)));
}

// Each stored field of the wrong type takes its default; stored minutes are kept as they are.
export function readSleepSchedule(stored: unknown, now: Instant): SleepSchedule {
  const record = isRecord(stored) ? stored : {};
  return {
    enabled: typeof record.enabled === "boolean" ? record.enabled : false,
    sleepMinute: finite(record.sleepMinute) ?? DEFAULT_SLEEP_MINUTE,
    wakeMinute: finite(record.wakeMinute) ?? DEFAULT_WAKE_MINUTE,
    updatedAt: finite(record.updatedAt) ?? now,
  };
}

export type SleepWindow = Omit<SleepSchedule, "updatedAt">;

// The schedule as everything reads it: the device line, the pickers and the reminders' window.
// Stored minutes are kept as they were written, so one outside the day is limited to it here,
// and the window is on only when it is a real one (its two minutes differ).
export function sleepWindow(schedule: SleepWindow): SleepWindow {
  const sleepMinute = wholeMinuteOfDay(schedule.sleepMinute);
  const wakeMinute = wholeMinuteOfDay(schedule.wakeMinute);
  return { enabled: schedule.enabled && sleepMinute !== wakeMinute, sleepMinute, wakeMinute };
}

// Whether the instant lies in the sleep window; a window from sleep to wake may wrap midnight.
export function isInSleepWindow(schedule: SleepWindow, instant: Instant): boolean {
  const { enabled, sleepMinute, wakeMinute } = sleepWindow(schedule);
  if (!enabled) return false;
  const minute = minuteOfDay(instant);
  if (sleepMinute < wakeMinute) return minute >= sleepMinute && minute < wakeMinute;
  return minute >= sleepMinute || minute < wakeMinute;
}

// "HH:MM" for people; 1380 gives "23:00". A minute outside the day is taken on the clock face.
export function formatMinuteOfDay(minute: number): string {
  const whole = Number.isFinite(minute) ? Math.floor(minute) : 0;
  const onClock = ((whole % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${pad(Math.floor(onClock / 60))}:${pad(onClock % 60)}`;
}
