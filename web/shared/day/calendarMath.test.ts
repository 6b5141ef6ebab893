import { afterAll, describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  atTimeOfDay,
  firstWeekday,
  isSameDay,
  isSameMonth,
  localDayKey,
  localTimeZoneIdentifier,
  minuteOfDay,
  monthGridDays,
  startOfDay,
  weekDays,
} from "./calendarMath";

// Pinned before the case tables below are built, so the results do not depend on the
// machine's zone (this one has no daylight saving).
const ZONE = "Asia/Tashkent";
const savedZone = process.env.TZ;
process.env.TZ = ZONE;
afterAll(() => {
  if (savedZone === undefined) delete process.env.TZ;
  else process.env.TZ = savedZone;
});

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

describe("calendar arithmetic", () => {
  it("runs in the pinned zone", () => {
    expect(localTimeZoneIdentifier()).toBe(ZONE);
  });

  it.each([
    ["31 Mar -1 month (common year)", local(2023, 3, 31, 10, 15), -1, local(2023, 2, 28, 10, 15)],
    ["31 Mar -1 month (leap year)", local(2024, 3, 31, 10, 15), -1, local(2024, 2, 29, 10, 15)],
    ["15 May +1 month", local(2023, 5, 15, 8), 1, local(2023, 6, 15, 8)],
    ["31 Jan +1 month", local(2023, 1, 31), 1, local(2023, 2, 28)],
    ["30 Nov +2 months crosses the year", local(2023, 11, 30), 2, local(2024, 1, 30)],
    ["31 Dec -10 months", local(2023, 12, 31), -10, local(2023, 2, 28)],
  ])("addMonths: %s", (_name, from, n, expected) => {
    expect(addMonths(from, n)).toBe(expected);
  });

  it.each([
    ["into the next month", local(2023, 1, 30, 9, 30), 3, local(2023, 2, 2, 9, 30)],
    ["back over a year end", local(2024, 1, 1), -1, local(2023, 12, 31)],
    ["over 29 February", local(2024, 2, 28, 23, 59), 1, local(2024, 2, 29, 23, 59)],
    ["zero days", local(2024, 5, 5, 12), 0, local(2024, 5, 5, 12)],
  ])("addDays %s", (_name, from, n, expected) => {
    expect(addDays(from, n)).toBe(expected);
  });

  it.each([
    ["a date in the year 999", new Date(999, 6, 4, 12).getTime(), "0999-07-04"],
    ["the fifth of January", local(2026, 1, 5, 23, 59), "2026-01-05"],
    ["the last day of a year", local(2025, 12, 31), "2025-12-31"],
  ])("localDayKey of %s", (_name, t, key) => {
    expect(localDayKey(t)).toBe(key);
  });

  it("keeps two-digit years as they are", () => {
    const d = new Date(2000, 0, 1);
    d.setFullYear(45, 2, 10);
    d.setHours(15, 0, 0, 0);
    const day = startOfDay(d.getTime());
    expect(new Date(day).getFullYear()).toBe(45);
    expect(localDayKey(day)).toBe("0045-03-10");
    expect(localDayKey(addDays(day, 1))).toBe("0045-03-11");
  });

  it("minute of day and time of day", () => {
    expect(minuteOfDay(new Date(2024, 4, 1, 23, 59, 59, 999).getTime())).toBe(1439);
    expect(minuteOfDay(local(2024, 5, 1))).toBe(0);
    expect(atTimeOfDay(local(2024, 5, 1, 18, 45), 7, 5)).toBe(local(2024, 5, 1, 7, 5));
  });

  it("same day and same month", () => {
    expect(isSameDay(local(2024, 5, 1, 0), local(2024, 5, 1, 23, 59))).toBe(true);
    expect(isSameDay(local(2024, 5, 1, 23, 59), local(2024, 5, 2))).toBe(false);
    expect(isSameMonth(local(2024, 5, 1), local(2024, 5, 31, 23))).toBe(true);
    expect(isSameMonth(local(2024, 5, 1), local(2023, 5, 1))).toBe(false);
  });
});

describe("weeks and month grids", () => {
  it.each([
    ["en", 0],
    ["uz", 1],
    ["ru", 1],
    ["de", 1],
  ])("first weekday for %s is %i", (language, expected) => {
    expect(firstWeekday(language)).toBe(expected);
  });

  // 2024-06-09 is a Sunday.
  it.each([
    ["en", local(2024, 6, 9), local(2024, 6, 15)],
    ["uz", local(2024, 6, 3), local(2024, 6, 9)],
    ["ru", local(2024, 6, 3), local(2024, 6, 9)],
  ])("the week of a Sunday in %s", (language, first, last) => {
    const days = weekDays(local(2024, 6, 9, 17, 20), language);
    expect(days).toHaveLength(7);
    expect(days[0]).toBe(first);
    expect(days[6]).toBe(last);
    expect(days.every((d) => d === startOfDay(d))).toBe(true);
  });

  it.each([
    ["February 2021 starts on Monday (uz)", local(2021, 2, 14), "uz", 28, local(2021, 2, 1)],
    ["February 2015 starts on Sunday (en)", local(2015, 2, 14), "en", 28, local(2015, 2, 1)],
    ["January 2023 starts on Sunday (ru)", local(2023, 1, 20), "ru", 42, local(2022, 12, 26)],
    ["July 2023 starts on Saturday (en)", local(2023, 7, 4), "en", 42, local(2023, 6, 25)],
    ["May 2024 starts on Wednesday (uz)", local(2024, 5, 31), "uz", 35, local(2024, 4, 29)],
  ])("month grid of %s", (_name, t, language, count, first) => {
    const days = monthGridDays(t, language);
    expect(days).toHaveLength(count);
    expect(days[0]).toBe(first);
    const keys = days.map((d) => localDayKey(d));
    expect(new Set(keys).size).toBe(count);
  });
});
