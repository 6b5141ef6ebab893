// Today's check-ins of the three habits. A count stays a whole number in 0..24.
import { localDayKey, type Instant } from "../../shared/day/calendarMath";
import type { HabitId } from "./habits";
import { finiteNumber as finite, isRecord } from "../../shared/storedValue";

export interface HabitDayCounts {
  // The local day the counts belong to, "YYYY-MM-DD".
  dayKey: string;
  waterCount: number;
  readingCount: number;
  walkingCount: number;
  updatedAt: Instant;
}

export type HabitCountField = "waterCount" | "readingCount" | "walkingCount";

export const HABIT_COUNT_FIELD: Record<HabitId, HabitCountField> = {
  drink_water: "waterCount",
  read_books: "readingCount",
  walking: "walkingCount",
};

export const COUNT_RANGE = { min: 0, max: 24 } as const;

export function clampCount(count: number): number {
  return Math.min(COUNT_RANGE.max, Math.max(COUNT_RANGE.min, Math.round(count)));
}

export function emptyDayCounts(instant: Instant): HabitDayCounts {
  return { dayKey: localDayKey(instant), waterCount: 0, readingCount: 0, walkingCount: 0, updatedAt: instant };
}

// A stored record without a day is today's with no check-ins. Counts are read as they are;
// the store's daily upkeep brings them into range.
export function readHabitDayCounts(stored: unknown, now: Instant): HabitDayCounts {
  if (!isRecord(stored) || typeof stored.dayKey !== "string") return emptyDayCounts(now);
  return {
    dayKey: stored.dayKey,
    waterCount: finite(stored.waterCount) ?? 0,
    readingCount: finite(stored.readingCount) ?? 0,
    walkingCount: finite(stored.walkingCount) ?? 0,
    updatedAt: finite(stored.updatedAt) ?? now,
  };
}
