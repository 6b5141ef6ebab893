import { native } from "../../test/desktop";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import { defaultHabitConfiguration, type HabitConfiguration } from "./habits";
import {
  createHabitStore,
  HABIT_CONFIGURATIONS_DOCUMENT,
  HABIT_COUNTS_DOCUMENT,
  SLEEP_SCHEDULE_DOCUMENT,
} from "./habitStore";

const at = (d: number, h = 0, m = 0) => new Date(2026, 2, d, h, m).getTime();
const NOW = at(10, 12);
const KEY = "2026-03-10";

beforeEach(() => {
  native.reset();
});

// The real document client over the fake program, holding the given documents.
async function setUp(stored: Record<string, unknown> = {}, options: { init?: boolean } = {}) {
  const texts = Object.fromEntries(Object.entries(stored).map(([key, value]) => [key, typeof value === "string" ? value : JSON.stringify(value)]));
  native.answerOnce("kv_load_all", texts);
  const documents = new KvDocumentClient({ sleep: async () => undefined, now: () => NOW });
  await documents.init();
  native.reset();
  native.answer("kv_set", null).answer("kv_remove", null);
  let clock = NOW;
  const habits = createHabitStore({ documents, now: () => clock });
  if (options.init !== false) habits.init();
  const save = vi.spyOn(documents, "save");
  return {
    habits,
    documents,
    save,
    setNow(instant: number) {
      clock = instant;
    },
    // The keys saved since set-up, in order.
    savedKeys: () => save.mock.calls.map((args) => args[0]),
    async written(key: string): Promise<unknown> {
      await documents.flush();
      const last = native.callsOf("kv_set").filter((args) => args.key === key).at(-1);
      return last ? (JSON.parse(last.value as string) as unknown) : undefined;
    },
  };
}

const counts = (water: number, reading = 0, walking = 0, dayKey = KEY) => ({
  dayKey,
  waterCount: water,
  readingCount: reading,
  walkingCount: walking,
  updatedAt: at(10, 8),
});

const configuration = (id: HabitConfiguration["id"], fields: Partial<HabitConfiguration> = {}) => ({
  ...defaultHabitConfiguration(id, at(9)),
  ...fields,
});

const configurations = (...fields: Array<Partial<HabitConfiguration>>) =>
  (["drink_water", "read_books", "walking"] as const).map((id, i) => configuration(id, fields[i] ?? {}));

describe("init", () => {
  it("reads the three documents, brings today's counts into the configurations and saves counts and configurations", async () => {
    const { habits, written } = await setUp({
      [HABIT_COUNTS_DOCUMENT]: counts(3, 1),
      [HABIT_CONFIGURATIONS_DOCUMENT]: configurations(),
      [SLEEP_SCHEDULE_DOCUMENT]: { enabled: true, sleepMinute: 1320, wakeMinute: 400, updatedAt: 3 },
    });
    const state = habits.getState();
    expect(state.state).toEqual(counts(3, 1));
    expect(state.configurations.map((entry) => entry.completedToday)).toEqual([3, 1, 0]);
    expect(state.sleepSchedule).toEqual({ enabled: true, sleepMinute: 1320, wakeMinute: 400, updatedAt: 3 });
    expect(await written(HABIT_COUNTS_DOCUMENT)).toEqual(state.state);
    expect(await written(HABIT_CONFIGURATIONS_DOCUMENT)).toEqual(state.configurations);
    expect(await written(SLEEP_SCHEDULE_DOCUMENT)).toBeUndefined();
  });

  it("starts a new day and clamps counts out of range", async () => {
    const yesterday = await setUp({ [HABIT_COUNTS_DOCUMENT]: counts(5, 2, 1, "2026-03-09") });
    expect(yesterday.habits.getState().state).toEqual({ ...counts(0), updatedAt: NOW });
    const wild = await setUp({ [HABIT_COUNTS_DOCUMENT]: counts(99, -4, 2.6) });
    expect(wild.habits.getState().state).toMatchObject({ waterCount: 24, readingCount: 0, walkingCount: 3 });
  });

  it("keeps an unreadable document as a backup and starts from the defaults", async () => {
    const { habits, documents } = await setUp({ [HABIT_CONFIGURATIONS_DOCUMENT]: "[{oops" });
    expect(habits.getState().configurations.map((entry) => entry.id)).toEqual(["drink_water", "read_books", "walking"]);
    expect(documents.text(`${HABIT_CONFIGURATIONS_DOCUMENT}.backup.${Math.floor(NOW / 1000)}`)).toBe("[{oops");
  });

  it("pulls instants that lie in the future back to now", async () => {
    const { habits } = await setUp({
      [HABIT_CONFIGURATIONS_DOCUMENT]: configurations({ updatedAt: at(20), lastReminderAt: at(11), lastCompletedAt: at(10, 9) }),
    });
    expect(habits.getState().configurations[0]).toMatchObject({ updatedAt: NOW, lastReminderAt: NOW, lastCompletedAt: at(10, 9) });
  });

  it("reads back in a new session what the last one saved", async () => {
    const first = await setUp();
    first.habits.complete("drink_water");
    first.habits.updateConfiguration("walking", false, 2, 60);
    first.habits.setSleepEnabled(true);
    const stored = {
      [HABIT_COUNTS_DOCUMENT]: await first.written(HABIT_COUNTS_DOCUMENT),
      [HABIT_CONFIGURATIONS_DOCUMENT]: await first.written(HABIT_CONFIGURATIONS_DOCUMENT),
      [SLEEP_SCHEDULE_DOCUMENT]: await first.written(SLEEP_SCHEDULE_DOCUMENT),
    };
    const second = await setUp(stored);
    expect(second.habits.getState()).toEqual(first.habits.getState());
  });
});

describe("maintain", () => {
  it("saves nothing when nothing changed", async () => {
    const { habits, savedKeys } = await setUp({ [HABIT_COUNTS_DOCUMENT]: counts(1) });
    const before = habits.getState();
    habits.maintain(at(10, 13));
    expect(savedKeys()).toEqual([]);
    expect(habits.getState()).toBe(before);
  });

  it("starts the next day with zero counts, once", async () => {
    const { habits, savedKeys } = await setUp({ [HABIT_COUNTS_DOCUMENT]: counts(4, 1, 1) });
    habits.maintain(at(11, 0, 1));
    habits.maintain(at(11, 0, 2));
    expect(habits.getState().state).toEqual({ ...counts(0, 0, 0, "2026-03-11"), updatedAt: at(11, 0, 1) });
    expect(habits.getState().configurations.map((entry) => entry.completedToday)).toEqual([0, 0, 0]);
    expect(savedKeys()).toEqual([HABIT_COUNTS_DOCUMENT, HABIT_CONFIGURATIONS_DOCUMENT]);
  });
});

describe("check-ins", () => {
  it("counts up to the target and no further, moving the last check-in", async () => {
    const { habits, setNow } = await setUp();
    habits.complete("read_books", at(10, 9));
    habits.complete("read_books", at(10, 10));
    expect(habits.completedToday("read_books")).toBe(1);
    expect(habits.configuration("read_books")).toMatchObject({ completedToday: 1, lastCompletedAt: at(10, 9) });
    expect(habits.getState().state.updatedAt).toBe(at(10, 9));
    setNow(at(10, 11));
    habits.complete("drink_water");
    expect(habits.completedToday("drink_water")).toBe(1);
  });

  it("undoes a check-in, moving the last check-in, and not below zero", async () => {
    const { habits, savedKeys, save } = await setUp({ [HABIT_COUNTS_DOCUMENT]: counts(0, 0, 1) });
    save.mockClear();
    habits.undo("drink_water", at(10, 13));
    expect(savedKeys()).toEqual([]);
    habits.undo("walking", at(10, 13));
    expect(habits.completedToday("walking")).toBe(0);
    expect(habits.configuration("walking")).toMatchObject({ completedToday: 0, lastCompletedAt: at(10, 13) });
    expect(savedKeys()).toEqual([HABIT_COUNTS_DOCUMENT, HABIT_CONFIGURATIONS_DOCUMENT]);
  });

  it("ignores unknown habits", async () => {
    const { habits, savedKeys } = await setUp();
    habits.complete("swimming");
    habits.undo("swimming");
    habits.recordReminderSent("swimming");
    habits.updateConfiguration("swimming", true, 2, 60);
    expect(savedKeys()).toEqual([]);
    expect(habits.completedToday("swimming")).toBe(0);
    expect(habits.configuration("swimming")).toBeNull();
  });

  it("counts the enabled habits whose target is reached", async () => {
    const { habits } = await setUp({
      [HABIT_COUNTS_DOCUMENT]: counts(6, 1, 1),
      [HABIT_CONFIGURATIONS_DOCUMENT]: configurations({}, {}, { enabled: false }),
    });
    expect(habits.completedCount()).toBe(2);
  });
});

describe("configuration changes", () => {
  // Arguments of updateConfiguration for "drink_water" (enabled, 6, 30, updated at(9)) and the result.
  const cases: Array<[string, [boolean, number, number], Partial<HabitConfiguration> | null]> = [
    ["the same values", [true, 6, 30], null],
    ["the target alone", [true, 8, 30], { dailyTarget: 8, updatedAt: at(9) }],
    ["the interval", [true, 6, 45], { reminderIntervalMinutes: 45, updatedAt: NOW }],
    ["switching off", [false, 6, 30], { enabled: false, updatedAt: NOW }],
    ["values out of range", [true, 0, 5000], { dailyTarget: 1, reminderIntervalMinutes: 720, updatedAt: NOW }],
    ["values that are no numbers", [true, NaN, Infinity], null],
  ];
  it.each(cases)("%s", async (_name, [enabled, target, interval], expected) => {
    const { habits, savedKeys } = await setUp({ [HABIT_CONFIGURATIONS_DOCUMENT]: configurations() });
    habits.updateConfiguration("drink_water", enabled, target, interval);
    if (expected === null) expect(savedKeys()).toEqual([]);
    else expect(habits.configuration("drink_water")).toMatchObject(expected);
  });

  it("records a delivered reminder", async () => {
    const { habits, written } = await setUp();
    habits.recordReminderSent("walking", at(10, 11));
    expect(habits.configuration("walking")?.lastReminderAt).toBe(at(10, 11));
    expect(await written(HABIT_CONFIGURATIONS_DOCUMENT)).toEqual(habits.getState().configurations);
  });
});

describe("reminder timing", () => {
  it.each([
    ["an interval after the latest change", { updatedAt: at(10, 8), lastCompletedAt: at(10, 9) }, at(10, 9, 30)],
    ["never before today's midnight", { updatedAt: at(9, 20) }, at(10)],
    ["across midnight", { updatedAt: at(9, 23, 50) }, at(10, 0, 20)],
    ["from the last reminder", { updatedAt: at(10, 7), lastReminderAt: at(10, 10) }, at(10, 10, 30)],
    ["none while disabled", { enabled: false }, null],
  ])("%s", async (_name, fields, expected) => {
    const { habits } = await setUp({ [HABIT_CONFIGURATIONS_DOCUMENT]: configurations({ createdAt: at(1), ...fields }) });
    expect(habits.nextReminderDate("drink_water", at(10, 11))).toBe(expected);
  });

  it("has none once today's target is reached, until the next day", async () => {
    const { habits } = await setUp({ [HABIT_COUNTS_DOCUMENT]: counts(0, 1) });
    expect(habits.nextReminderDate("read_books", at(10, 23))).toBeNull();
    habits.maintain(at(11, 0, 5));
    expect(habits.nextReminderDate("read_books", at(11, 0, 5))).toBe(at(11));
    expect(habits.nextReminderDate("swimming")).toBeNull();
  });

  it("lists due habits earliest first, equal times by id", async () => {
    const { habits } = await setUp({
      [HABIT_CONFIGURATIONS_DOCUMENT]: [
        configuration("walking", { updatedAt: at(10, 8), reminderIntervalMinutes: 60 }),
        configuration("drink_water", { updatedAt: at(10, 8, 30), reminderIntervalMinutes: 30 }),
        configuration("read_books", { updatedAt: at(10, 7), reminderIntervalMinutes: 60 }),
      ],
    });
    expect(habits.dueReminders(at(10, 9)).map((entry) => entry.id)).toEqual(["read_books", "drink_water", "walking"]);
    expect(habits.dueReminders(at(10, 8, 30)).map((entry) => entry.id)).toEqual(["read_books"]);
  });
});

describe("sleep schedule", () => {
  it("saves each change with its time", async () => {
    const { habits, setNow, written } = await setUp();
    setNow(at(10, 13));
    habits.setSleepEnabled(true);
    habits.setSleepMinute(1320);
    habits.setWakeMinute(390.4);
    habits.setWakeMinute(NaN);
    habits.setSleepMinute(5000);
    const expected = { enabled: true, sleepMinute: 1439, wakeMinute: 390, updatedAt: at(10, 13) };
    expect(habits.getState().sleepSchedule).toEqual(expected);
    expect(await written(SLEEP_SCHEDULE_DOCUMENT)).toEqual(expected);
  });

  it.each([
    [{ enabled: true, sleepMinute: 1380, wakeMinute: 1380 }, { enabled: false, sleepMinute: 1380, wakeMinute: 1380 }],
    [{ enabled: true, sleepMinute: -5, wakeMinute: 2000 }, { enabled: true, sleepMinute: 0, wakeMinute: 1439 }],
    [{ enabled: false, sleepMinute: 1320, wakeMinute: 420 }, { enabled: false, sleepMinute: 1320, wakeMinute: 420 }],
  ])("applies onboarding's schedule %j as %j", async (choice, expected) => {
    const { habits } = await setUp();
    habits.applyOnboardingSleep(choice);
    expect(habits.getState().sleepSchedule).toEqual({ ...expected, updatedAt: NOW });
  });
});

describe("onboarding habits", () => {
  it("replaces the configurations of known habits, repaired, and skips the rest", async () => {
    const { habits, written } = await setUp({ [HABIT_CONFIGURATIONS_DOCUMENT]: configurations() });
    habits.applyOnboardingHabits([
      configuration("walking", { dailyTarget: 3, enabled: false }),
      { id: "drink_water", dailyTarget: 0, reminderIntervalMinutes: "often" },
      { id: "swimming", dailyTarget: 2 },
      null,
    ]);
    const read = habits.getState().configurations;
    expect(read.map((entry) => [entry.id, entry.enabled, entry.dailyTarget, entry.reminderIntervalMinutes, entry.updatedAt])).toEqual([
      ["drink_water", true, 1, 30, NOW],
      ["read_books", true, 1, 240, at(9)],
      ["walking", false, 3, 180, NOW],
    ]);
    expect(await written(HABIT_CONFIGURATIONS_DOCUMENT)).toEqual(read);
  });
});

it("starts from the defaults before init", async () => {
  const { habits } = await setUp({}, { init: false });
  expect(habits.getState()).toEqual({
    state: { ...counts(0), updatedAt: NOW },
    configurations: ["drink_water", "read_books", "walking"].map((id) => defaultHabitConfiguration(id as "walking", NOW)),
    sleepSchedule: { enabled: false, sleepMinute: 1380, wakeMinute: 450, updatedAt: NOW },
  });
});
