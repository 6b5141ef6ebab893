import { afterEach, describe, expect, it, vi } from "vitest";
import { waitFor } from "../../test/patience";
import { deferred } from "../../test/deferred";
import { createHabitStore, type HabitStoreApi } from "./habitStore";
import type { HabitId } from "./habits";
import {
  createHabitReminderDelivery,
  DELIVERY_COOLDOWN_DOCUMENT,
  type ReminderDeliveryApi,
} from "./reminderDelivery";

const at = (h: number, m = 0, s = 0) => new Date(2026, 2, 10, h, m, s).getTime();
const SECOND = 1000;
const MINUTE = 60 * SECOND;

class Documents {
  readonly values = new Map<string, unknown>();
  load<T>(key: string, fallback: () => T, validate: (value: unknown) => T = (value) => value as T): T {
    return this.values.has(key) ? validate(this.values.get(key)) : fallback();
  }
  save(key: string, value: unknown): void {
    this.values.set(key, JSON.parse(JSON.stringify(value)) as unknown);
  }
}

interface Sent {
  id: string;
  at: number;
}

// A device that echoes every cue unless told otherwise, and records what it was sent.
class FakeDevice {
  isConnected = true;
  isLinking = false;
  connection = 1;
  busy = false;
  cueWorks = true;
  sleepWorks = true;
  cue: ((id: string) => Promise<boolean>) | null = null;
  readonly cues: Sent[] = [];
  readonly sleepLines: Array<{ schedule: unknown; at: number }> = [];
  connected = () => this.isConnected;
  linking = () => this.isLinking;
  connectionId = () => this.connection;
  updateBusy = () => this.busy;
  sendHabitReminder = (id: string) => {
    this.cues.push({ id, at: Date.now() });
    return this.cue ? this.cue(id) : Promise.resolve(this.cueWorks);
  };
  syncSleepSchedule = (schedule: unknown, now: Date) => {
    this.sleepLines.push({ schedule, at: now.getTime() });
    return Promise.resolve(this.sleepWorks);
  };
}

interface SetUp {
  // When the habits were last changed: each becomes due an interval later.
  changedAt?: number;
  enabled?: HabitId[];
  cooldown?: number;
}

function setUp(start: number, options: SetUp = {}) {
  vi.useFakeTimers({ now: options.changedAt ?? start });
  const documents = new Documents();
  const habits: HabitStoreApi = createHabitStore({ documents });
  habits.init();
  for (const id of ["drink_water", "read_books", "walking"] as const) {
    const configuration = habits.configuration(id)!;
    const on = options.enabled ? options.enabled.includes(id) : true;
    habits.updateConfiguration(id, on, configuration.dailyTarget, configuration.reminderIntervalMinutes);
  }
  vi.setSystemTime(start);
  if (options.cooldown !== undefined) documents.save(DELIVERY_COOLDOWN_DOCUMENT, options.cooldown);
  const device = new FakeDevice();
  const toasts: Sent[] = [];
  const world = { focus: false, toastsAllowed: true };
  const notifier = {
    habitReminder: vi.fn((id: string) => {
      toasts.push({ id, at: Date.now() });
      return Promise.resolve(world.toastsAllowed);
    }),
    allowed: vi.fn(() => Promise.resolve(world.toastsAllowed)),
  };
  const delivery: ReminderDeliveryApi = createHabitReminderDelivery({
    habits,
    device,
    notifier,
    documents,
    focusActive: () => world.focus,
    language: () => "en",
  });
  return { habits, device, notifier, toasts, world, delivery, documents };
}

// Lets the loop run for the given time on the fake clock.
const run = (ms: number) => vi.advanceTimersByTimeAsync(ms);

afterEach(() => {
  vi.useRealTimers();
});

describe("delivering due reminders", () => {
  it("sends the earliest due habit first and the next one no sooner than 15 s after it", async () => {
    // Changed 3.5 h ago: water (every 30 min) and walking (every 3 h) are due, reading (4 h) is not.
    const { delivery, device, habits } = setUp(at(12), { changedAt: at(8, 30) });
    delivery.start();
    await run(20 * SECOND);
    delivery.stop();
    expect(device.cues).toEqual([
      { id: "drink_water", at: at(12) },
      { id: "walking", at: at(12, 0, 15) },
    ]);
    expect(habits.configuration("drink_water")!.lastReminderAt).toBe(at(12));
    expect(habits.configuration("walking")!.lastReminderAt).toBe(at(12, 0, 15));
    expect(delivery.getState().feedback).toEqual({ walking: "sentDevice" });
    await run(10 * SECOND);
    await delivery.tick();
    expect(delivery.getState().feedback).toEqual({});
  });

  it.each([
    { name: "the device echoes the cue", connected: true, cue: true, toasts: true, result: "sentDevice", shown: 0 },
    { name: "the cue fails, a toast is shown", connected: true, cue: false, toasts: true, result: "sentMac", shown: 1 },
    { name: "no device, a toast is shown", connected: false, cue: true, toasts: true, result: "sentMac", shown: 1 },
    { name: "no device and toasts refused", connected: false, cue: true, toasts: false, result: "retry", shown: 1 },
  ])("$name: $result", async ({ connected, cue, toasts, result, shown }) => {
    const { delivery, device, world, toasts: shownToasts, habits } = setUp(at(12), {
      changedAt: at(11),
      enabled: ["drink_water"],
    });
    device.isConnected = connected;
    device.cueWorks = cue;
    world.toastsAllowed = toasts;
    await delivery.tick();
    expect(device.cues).toHaveLength(connected ? 1 : 0);
    expect(shownToasts).toHaveLength(shown);
    expect(delivery.getState()).toMatchObject({ activeID: null, feedback: { drink_water: result } });
    expect(habits.configuration("drink_water")!.lastReminderAt).toBe(result === "retry" ? null : at(12));
  });

  it("waits for a device whose link is being made, as at the start, and gives it the reminder once it is ready", async () => {
    const { delivery, device, toasts, habits } = setUp(at(12), { changedAt: at(11), enabled: ["drink_water"] });
    device.isConnected = false;
    device.isLinking = true;
    await delivery.tick();
    // Connected, but the new link still reads the device's information.
    device.isConnected = true;
    await delivery.tick();
    expect(device.cues).toEqual([]);
    expect(toasts).toEqual([]);
    expect(delivery.getState()).toMatchObject({ activeID: null, pendingIDs: ["drink_water"], feedback: {}, blockReason: null });
    expect(habits.configuration("drink_water")!.lastReminderAt).toBeNull();

    device.isLinking = false;
    vi.setSystemTime(at(12, 0, 2));
    await delivery.tick();
    expect(device.cues).toEqual([{ id: "drink_water", at: at(12, 0, 2) }]);
    expect(toasts).toEqual([]);
    expect(delivery.getState().feedback).toEqual({ drink_water: "sentDevice" });
    expect(habits.configuration("drink_water")!.lastReminderAt).toBe(at(12, 0, 2));
  });

  it("retries a failing habit after 30, 60, 120, 240 and then every 300 seconds", async () => {
    const { delivery, device, world, toasts } = setUp(at(12), { changedAt: at(11), enabled: ["drink_water"] });
    device.isConnected = false;
    world.toastsAllowed = false;
    delivery.start();
    await run(20 * MINUTE);
    delivery.stop();
    const gaps = toasts.slice(1).map((toast, index) => (toast.at - toasts[index].at) / SECOND);
    expect(gaps).toEqual([30, 60, 120, 240, 300, 300]);
    expect(delivery.getState().pendingIDs).toEqual(["drink_water"]);
  });

  it("forgets the retry delays on a new connection and when toasts are allowed again", async () => {
    const { delivery, device, world, toasts } = setUp(at(12), { changedAt: at(11), enabled: ["drink_water"] });
    device.cueWorks = false;
    world.toastsAllowed = false;
    await delivery.refreshAuthorization();
    await delivery.tick();
    expect(delivery.getState().notificationsAllowed).toBe(false);
    vi.setSystemTime(at(12, 0, 16));
    await delivery.tick();
    expect(device.cues).toHaveLength(1);

    device.connection = 2;
    await delivery.tick();
    expect(device.cues).toHaveLength(2);

    vi.setSystemTime(at(12, 0, 32));
    world.toastsAllowed = true;
    await delivery.refreshAuthorization();
    await delivery.tick();
    expect(toasts.map((toast) => toast.at)).toEqual([at(12), at(12, 0, 16), at(12, 0, 32)]);
    expect(delivery.getState().feedback.drink_water).toBe("sentMac");
  });
});

describe("holding reminders back", () => {
  it("waits through the sleep window and delivers at the first tick after the wake minute", async () => {
    const { delivery, device, habits } = setUp(at(7, 29), { changedAt: at(5), enabled: ["drink_water"] });
    habits.setSleepEnabled(true);
    delivery.start();
    await run(59 * SECOND);
    expect(delivery.getState()).toMatchObject({ blockReason: "sleepWait", pendingIDs: ["drink_water"] });
    expect(device.cues).toEqual([]);
    await run(2 * SECOND);
    delivery.stop();
    expect(device.cues).toEqual([{ id: "drink_water", at: at(7, 30) }]);
    expect(delivery.getState().blockReason).toBeNull();
  });

  it.each([
    { name: "a focus session", set: (w: { focus: boolean }, d: FakeDevice) => ((w.focus = true), d), reason: "focusWait" },
    { name: "a firmware update", set: (_w: { focus: boolean }, d: FakeDevice) => ((d.busy = true), d), reason: "updateWait" },
  ])("sends nothing during $name", async ({ set, reason }) => {
    const { delivery, device, world, toasts } = setUp(at(12), { changedAt: at(11) });
    set(world, device);
    await delivery.tick();
    expect(delivery.getState().blockReason).toBe(reason);
    expect(device.cues).toEqual([]);
    expect(toasts).toEqual([]);
  });

  it("does not replace a failed cue by a toast when a focus session started meanwhile", async () => {
    const { delivery, device, world, toasts } = setUp(at(12), { changedAt: at(8), enabled: ["walking"] });
    device.cue = () => {
      world.focus = true;
      return Promise.resolve(false);
    };
    await delivery.tick();
    expect(device.cues).toHaveLength(1);
    expect(toasts).toEqual([]);
    expect(delivery.getState().feedback.walking).toBe("retry");
  });

  it("keeps quiet for 10 s after the computer wakes and sends the sleep schedule again", async () => {
    const { delivery, device } = setUp(at(12), { changedAt: at(11, 40), enabled: ["drink_water"] });
    delivery.start();
    await run(2 * SECOND);
    expect(device.sleepLines).toHaveLength(1);
    vi.setSystemTime(at(12, 20));
    delivery.setAsleep(false);
    await run(9 * SECOND);
    expect(device.cues).toEqual([]);
    expect(device.sleepLines).toHaveLength(2);
    await run(2 * SECOND);
    delivery.stop();
    expect(device.cues).toEqual([{ id: "drink_water", at: at(12, 20, 10) }]);
  });

  it("starts at most 15 s late however far ahead the stored cool-down lies", async () => {
    const { delivery, device, documents } = setUp(at(12), { changedAt: at(11), enabled: ["drink_water"], cooldown: at(13) });
    delivery.start();
    await run(20 * SECOND);
    delivery.stop();
    expect(device.cues).toEqual([{ id: "drink_water", at: at(12, 0, 15) }]);
    expect(documents.values.get(DELIVERY_COOLDOWN_DOCUMENT)).toBe(at(12, 0, 30));
  });

  it("sets a fresh cool-down and forgets the retry delays when the clock goes back", async () => {
    const { delivery, device, world } = setUp(at(12), { changedAt: at(11), enabled: ["drink_water"] });
    device.cueWorks = false;
    world.toastsAllowed = false;
    await delivery.tick();
    device.cueWorks = true;
    vi.setSystemTime(at(11, 59));
    await delivery.tick();
    vi.setSystemTime(at(11, 59, 14));
    await delivery.tick();
    expect(device.cues).toHaveLength(1);
    vi.setSystemTime(at(11, 59, 15));
    await delivery.tick();
    expect(device.cues.map((cue) => cue.at)).toEqual([at(12), at(11, 59, 15)]);
  });
});

describe("test reminders", () => {
  it("delivers a test of a habit that is not due without moving its reminder time", async () => {
    const { delivery, device, habits } = setUp(at(12), { changedAt: at(11, 50) });
    delivery.requestTest("read_books");
    expect(delivery.getState().feedback.read_books).toBe("sending");
    await waitFor(() => expect(delivery.getState().feedback.read_books).toBe("sentDevice"));
    expect(device.cues.map((cue) => cue.id)).toEqual(["read_books"]);
    expect(habits.configuration("read_books")!.lastReminderAt).toBeNull();
    expect(delivery.getState().pendingIDs).toEqual([]);
  });

  it("queues a test during a delivery and keeps a habit edited meanwhile from recording the reminder", async () => {
    const { delivery, device, habits } = setUp(at(12), { changedAt: at(11), enabled: ["drink_water", "walking"] });
    const echo = deferred<boolean>();
    device.cue = () => echo.promise;
    const delivering = delivery.tick();
    expect(delivery.getState().activeID).toBe("drink_water");
    delivery.requestTest("drink_water");
    delivery.requestTest("walking");
    delivery.requestTest("walking");
    expect(delivery.getState().feedback).toEqual({ drink_water: "sending", walking: "queued" });
    habits.updateConfiguration("drink_water", true, 6, 45);
    echo.resolve(true);
    await delivering;
    expect(device.cues).toHaveLength(1);
    expect(habits.configuration("drink_water")!.lastReminderAt).toBeNull();
    expect(delivery.getState().pendingIDs).toEqual(["walking"]);
  });
});

describe("the sleep schedule on the device", () => {
  it("sends the flag 0 for a window of equal minutes and resends after 5 minutes or a change", async () => {
    const { delivery, device, habits } = setUp(at(12));
    habits.setSleepEnabled(true);
    habits.setSleepMinute(600);
    habits.setWakeMinute(600);
    await delivery.syncSleepSchedule();
    expect(device.sleepLines).toEqual([{ schedule: { enabled: false, sleepMinute: 600, wakeMinute: 600 }, at: at(12) }]);
    vi.setSystemTime(at(12, 4, 59));
    await delivery.syncSleepSchedule();
    expect(device.sleepLines).toHaveLength(1);
    vi.setSystemTime(at(12, 5));
    await delivery.syncSleepSchedule();
    expect(device.sleepLines).toHaveLength(2);
    habits.setWakeMinute(420);
    vi.setSystemTime(at(12, 5, 3));
    await delivery.syncSleepSchedule();
    expect(device.sleepLines.at(-1)!.schedule).toEqual({ enabled: true, sleepMinute: 600, wakeMinute: 420 });
  });

  it("sends, and holds reminders by, the stored minutes limited to the day", async () => {
    const { delivery, device, habits } = setUp(at(12), { changedAt: at(10) });
    habits.setState({ sleepSchedule: { enabled: true, sleepMinute: 1500, wakeMinute: 1439.6, updatedAt: at(10) } });
    await delivery.tick();
    expect(delivery.getState().blockReason).toBeNull();
    expect(device.cues).toHaveLength(1);
    await delivery.syncSleepSchedule();
    expect(device.sleepLines).toEqual([{ schedule: { enabled: false, sleepMinute: 1439, wakeMinute: 1439 }, at: at(12) }]);
  });

  it("spaces failed attempts 30 s apart before the first success and sends again on a new link", async () => {
    const { delivery, device } = setUp(at(12));
    device.sleepWorks = false;
    for (const second of [0, 29, 30]) {
      vi.setSystemTime(at(12, 0, second));
      await delivery.syncSleepSchedule();
    }
    expect(device.sleepLines.map((line) => line.at)).toEqual([at(12), at(12, 0, 30)]);
    device.sleepWorks = true;
    vi.setSystemTime(at(12, 1));
    await delivery.syncSleepSchedule();
    device.isConnected = false;
    await delivery.syncSleepSchedule();
    device.isConnected = true;
    vi.setSystemTime(at(12, 1, 3));
    await delivery.syncSleepSchedule();
    expect(device.sleepLines.map((line) => line.at)).toEqual([at(12), at(12, 0, 30), at(12, 1), at(12, 1, 3)]);
  });
});
