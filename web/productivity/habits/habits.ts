// The three daily habits and their configurations. Stored configurations are untrusted: each
// field that has the wrong type takes the habit's default, and the target and the reminder
// interval are kept inside their ranges.
import type { Instant } from "../../shared/day/calendarMath";
import { finiteNumber as finite, isRecord } from "../../shared/storedValue";

export const HABIT_IDS = ["drink_water", "read_books", "walking"] as const;
export type HabitId = (typeof HABIT_IDS)[number];

export const DAILY_TARGET = { min: 1, max: 24 } as const;
export const REMINDER_INTERVAL_MINUTES = { min: 15, max: 720 } as const;

interface HabitDefaults {
  title: string;
  symbolName: string;
  dailyTarget: number;
  reminderIntervalMinutes: number;
}

const DEFAULTS: Record<HabitId, HabitDefaults> = {
  drink_water: { title: "Suv ichish", symbolName: "drop", dailyTarget: 6, reminderIntervalMinutes: 30 },
  read_books: { title: "Kitob o'qish", symbolName: "book.closed", dailyTarget: 1, reminderIntervalMinutes: 240 },
  walking: { title: "Yurish", symbolName: "figure.walk", dailyTarget: 1, reminderIntervalMinutes: 180 },
};

export interface HabitConfiguration {
  id: HabitId;
  title: string;
  symbolName: string;
  // Reminders on.
  enabled: boolean;
  dailyTarget: number;
  reminderIntervalMinutes: number;
  // A copy of today's count, kept up to date by the store's daily upkeep.
  completedToday: number;
  // The last delivered due reminder.
  lastReminderAt: Instant | null;
  // The last check-in or undo.
  lastCompletedAt: Instant | null;
  createdAt: Instant;
  // The last change of `enabled` or the interval; a change of the target alone leaves it.
  updatedAt: Instant;
}

export function isHabitId(value: unknown): value is HabitId {
  return (HABIT_IDS as readonly unknown[]).includes(value);
}

function clamp(value: number, range: { min: number; max: number }): number {
  return Math.min(range.max, Math.max(range.min, value));
}

export function clampDailyTarget(target: number): number {
  return clamp(target, DAILY_TARGET);
}

export function clampReminderInterval(minutes: number): number {
  return clamp(minutes, REMINDER_INTERVAL_MINUTES);
}

export function defaultHabitConfiguration(id: HabitId, now: Instant): HabitConfiguration {
  const defaults = DEFAULTS[id];
  return {
    id,
    title: defaults.title,
    symbolName: defaults.symbolName,
    enabled: true,
    dailyTarget: defaults.dailyTarget,
    reminderIntervalMinutes: defaults.reminderIntervalMinutes,
    completedToday: 0,
    lastReminderAt: null,
    lastCompletedAt: null,
    createdAt: now,
    updatedAt: now,
  };
}

export function defaultHabitConfigurations(now: Instant): HabitConfiguration[] {
  return HABIT_IDS.map((id) => defaultHabitConfiguration(id, now));
}

// One stored configuration of a known habit, repaired field by field.
export function readHabitConfiguration(id: HabitId, stored: Record<string, unknown>, now: Instant): HabitConfiguration {
  const defaults = DEFAULTS[id];
  return {
    id,
    title: typeof stored.title === "string" ? stored.title : defaults.title,
    symbolName: typeof stored.symbolName === "string" ? stored.symbolName : defaults.symbolName,
    enabled: typeof stored.enabled === "boolean" ? stored.enabled : true,
    dailyTarget: clampDailyTarget(finite(stored.dailyTarget) ?? defaults.dailyTarget),
    reminderIntervalMinutes: clampReminderInterval(finite(stored.reminderIntervalMinutes) ?? defaults.reminderIntervalMinutes),
    completedToday: finite(stored.completedToday) ?? 0,
    lastReminderAt: finite(stored.lastReminderAt) ?? null,
    lastCompletedAt: finite(stored.lastCompletedAt) ?? null,
    createdAt: finite(stored.createdAt) ?? now,
    updatedAt: finite(stored.updatedAt) ?? now,
  };
}

// The stored list: entries of unknown habits are dropped, of a habit listed twice only the
// first is read, and a habit missing from the list is appended with its defaults.
export function readHabitConfigurations(stored: unknown, now: Instant): HabitConfiguration[] {
  if (!Array.isArray(stored)) return defaultHabitConfigurations(now);
  const read: HabitConfiguration[] = [];
  for (const entry of stored) {
    if (!isRecord(entry) || !isHabitId(entry.id)) continue;
    const id = entry.id;
    if (read.some((configuration) => configuration.id === id)) continue;
    read.push(readHabitConfiguration(id, entry, now));
  }
  for (const id of HABIT_IDS) {
    if (!read.some((configuration) => configuration.id === id)) read.push(defaultHabitConfiguration(id, now));
  }
  return read;
}
