// When a habit's next reminder is due: an interval after its last change, reminder or
// check-in, but never before today's midnight, and not at all once today's target is reached.
import { localDayKey, startOfDay, type Instant } from "../../shared/day/calendarMath";
import { HABIT_COUNT_FIELD, type HabitDayCounts } from "./habitCounts";
import type { HabitConfiguration } from "./habits";

export function nextReminderAt(configuration: HabitConfiguration, counts: HabitDayCounts, instant: Instant): Instant | null {
  if (!configuration.enabled) return null;
  const count = counts[HABIT_COUNT_FIELD[configuration.id]];
  if (counts.dayKey === localDayKey(instant) && count >= configuration.dailyTarget) return null;
  const known = [configuration.updatedAt, configuration.lastReminderAt, configuration.lastCompletedAt].filter(
    (value): value is number => value !== null && Number.isFinite(value),
  );
  const base = known.length > 0 ? Math.max(...known) : instant;
  return Math.max(startOfDay(instant), base + configuration.reminderIntervalMinutes * 60_000);
}

// The configurations whose reminder is due at the instant: earliest first, then by id.
export function dueConfigurations(
  configurations: readonly HabitConfiguration[],
  counts: HabitDayCounts,
  instant: Instant,
): HabitConfiguration[] {
  return configurations
    .map((configuration) => ({ configuration, at: nextReminderAt(configuration, counts, instant) }))
    .filter((entry): entry is { configuration: HabitConfiguration; at: number } => entry.at !== null && entry.at <= instant)
    .sort((a, b) => a.at - b.at || (a.configuration.id < b.configuration.id ? -1 : a.configuration.id > b.configuration.id ? 1 : 0))
    .map((entry) => entry.configuration);
}
