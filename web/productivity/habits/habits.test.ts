import { describe, expect, it } from "vitest";
import { readHabitDayCounts } from "./habitCounts";
import { defaultHabitConfiguration, readHabitConfigurations, type HabitConfiguration } from "./habits";
import { formatMinuteOfDay, isInSleepWindow, readSleepSchedule } from "./sleepSchedule";

const NOW = 1_773_000_000_000;

describe("habit configurations from storage", () => {
  it("keeps a good list in its stored order", () => {
    const stored = [
      { ...defaultHabitConfiguration("walking", 5), enabled: false, lastReminderAt: 7 },
      defaultHabitConfiguration("read_books", 5),
      { ...defaultHabitConfiguration("drink_water", 5), title: "Water" },
    ];
    expect(readHabitConfigurations(JSON.parse(JSON.stringify(stored)), NOW)).toEqual(stored);
  });

  it("drops unknown and repeated habits and appends the missing ones with defaults", () => {
    const read = readHabitConfigurations(
      [{ id: "walking", dailyTarget: 3 }, { id: "walking", dailyTarget: 5 }, { id: "swimming" }, null, "x", { id: 1 }],
      NOW,
    );
    expect(read.map((entry) => [entry.id, entry.dailyTarget])).toEqual([
      ["walking", 3],
      ["drink_water", 6],
      ["read_books", 1],
    ]);
    expect(read[1]).toEqual(defaultHabitConfiguration("drink_water", NOW));
  });

  it.each([["not a list", { drink_water: {} }], ["null", null], ["text", "[]"]])(
    "gives the defaults for a stored value that is %s",
    (_name, stored) => {
      expect(readHabitConfigurations(stored, NOW).map((entry) => entry.id)).toEqual(["drink_water", "read_books", "walking"]);
    },
  );

  // One stored field of "drink_water" and what it reads as.
  const fields: Array<[string, Record<string, unknown>, Partial<HabitConfiguration>]> = [
    ["a target of 0", { dailyTarget: 0 }, { dailyTarget: 1 }],
    ["a target of 100", { dailyTarget: 100 }, { dailyTarget: 24 }],
    ["a target as text", { dailyTarget: "8" }, { dailyTarget: 6 }],
    ["an interval of 5", { reminderIntervalMinutes: 5 }, { reminderIntervalMinutes: 15 }],
    ["an interval of 1000", { reminderIntervalMinutes: 1000 }, { reminderIntervalMinutes: 720 }],
    ["an interval that is null", { reminderIntervalMinutes: null }, { reminderIntervalMinutes: 30 }],
    ["enabled as text", { enabled: "false" }, { enabled: true }],
    ["title and symbol of the wrong type", { title: 3, symbolName: {} }, { title: "Suv ichish", symbolName: "drop" }],
    ["instants of the wrong type", { lastReminderAt: "1", lastCompletedAt: NaN }, { lastReminderAt: null, lastCompletedAt: null }],
    ["no creation or change time", { createdAt: undefined, updatedAt: "x" }, { createdAt: NOW, updatedAt: NOW }],
    ["a count that is no number", { completedToday: [] }, { completedToday: 0 }],
  ];
  it.each(fields)("%s", (_name, stored, expected) => {
    expect(readHabitConfigurations([{ id: "drink_water", ...stored }], NOW)[0]).toMatchObject(expected);
  });
});

describe("day counts from storage", () => {
  it.each([
    ["a good record", { dayKey: "2026-03-10", waterCount: 2, readingCount: 1, walkingCount: 0, updatedAt: 9 }, {
      dayKey: "2026-03-10", waterCount: 2, readingCount: 1, walkingCount: 0, updatedAt: 9,
    }],
    ["counts of the wrong type", { dayKey: "2026-03-10", waterCount: "2", readingCount: null, walkingCount: Infinity }, {
      dayKey: "2026-03-10", waterCount: 0, readingCount: 0, walkingCount: 0, updatedAt: NOW,
    }],
    ["a record without a day", { waterCount: 4 }, { waterCount: 0, updatedAt: NOW }],
    ["a day that is no text", { dayKey: 20260310, waterCount: 4 }, { waterCount: 0, updatedAt: NOW }],
    ["a list", [1, 2], { waterCount: 0 }],
    ["null", null, { waterCount: 0 }],
  ])("%s", (_name, stored, expected) => {
    expect(readHabitDayCounts(stored, NOW)).toMatchObject(expected);
  });

  it("gives today's key to a record without a day", () => {
    const at = new Date(2026, 2, 10, 12).getTime();
    expect(readHabitDayCounts({}, at).dayKey).toBe("2026-03-10");
  });
});

describe("sleep schedule", () => {
  it.each([
    ["a good record", { enabled: true, sleepMinute: 1320, wakeMinute: 420, updatedAt: 5 }, { enabled: true, sleepMinute: 1320, wakeMinute: 420, updatedAt: 5 }],
    ["nothing", undefined, { enabled: false, sleepMinute: 1380, wakeMinute: 450, updatedAt: NOW }],
    ["wrong types", { enabled: 1, sleepMinute: "23:00", wakeMinute: null }, { enabled: false, sleepMinute: 1380, wakeMinute: 450 }],
    ["minutes outside the day, kept", { sleepMinute: -10, wakeMinute: 5000 }, { sleepMinute: -10, wakeMinute: 5000 }],
  ])("reads %s", (_name, stored, expected) => {
    expect(readSleepSchedule(stored, NOW)).toMatchObject(expected);
  });

  const at = (h: number, m: number) => new Date(2026, 2, 10, h, m).getTime();
  const night = { enabled: true, sleepMinute: 1380, wakeMinute: 450 };
  const morning = { enabled: true, sleepMinute: 480, wakeMinute: 720 };
  it.each([
    [night, at(23, 0), true],
    [night, at(3, 0), true],
    [night, at(7, 29), true],
    [night, at(7, 30), false],
    [night, at(22, 59), false],
    [morning, at(8, 0), true],
    [morning, at(11, 59), true],
    [morning, at(12, 0), false],
    [morning, at(7, 59), false],
    [{ ...night, enabled: false }, at(3, 0), false],
    [{ enabled: true, sleepMinute: 600, wakeMinute: 600 }, at(10, 0), false],
    // Stored minutes outside the day are read as the times the pickers show: 23:59 to 23:59.
    [{ enabled: true, sleepMinute: 1500, wakeMinute: 1439.6 }, at(12, 0), false],
    [{ enabled: true, sleepMinute: 1500, wakeMinute: 1439.6 }, at(23, 59), false],
    [{ enabled: true, sleepMinute: 1380, wakeMinute: 2000 }, at(23, 58), true],
    [{ enabled: true, sleepMinute: 1380, wakeMinute: 2000 }, at(0, 30), false],
    [{ enabled: true, sleepMinute: -30, wakeMinute: 450 }, at(0, 0), true],
  ])("window %j holds %s: %s", (schedule, instant, inside) => {
    expect(isInSleepWindow(schedule, instant)).toBe(inside);
  });

  it.each([
    [1380, "23:00"],
    [450, "07:30"],
    [0, "00:00"],
    [1439, "23:59"],
    [1440, "00:00"],
    [-30, "23:30"],
    [NaN, "00:00"],
  ])("minute %s reads %s", (minute, text) => {
    expect(formatMinuteOfDay(minute)).toBe(text);
  });
});
