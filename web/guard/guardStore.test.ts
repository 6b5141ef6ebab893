import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GuardSample } from "../core/commands";
import { deferred } from "../test/deferred";
import { GUARD_DOCUMENT } from "./guardPreferences";
import type { GuardFocusView } from "./guardStore";
import { fakeGuard as setUp, focusSession, instagramInChrome, MISSING } from "./testGuard";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const seconds = (n: number) => vi.advanceTimersByTimeAsync(n * 1000);

interface LoopCase {
  name: string;
  focus?: GuardFocusView;
  answer?: Partial<GuardSample>;
  world?: Partial<ReturnType<typeof setUp>["world"]>;
  lines: string[];
  // The focus session's distractions afterwards.
  distractions?: number;
  // The reminder count shown; by default one per line sent.
  count?: number;
}

describe("the guard's loop", () => {
  it.each<LoopCase>([
    { name: "outside focus: the angry cue", lines: ["QORVEX:ANGRY"] },
    { name: "in a running focus session: the Instagram cue", focus: { phase: "running", activeSession: focusSession() }, lines: ["QORVEX:INSTAGRAM_DETECTED"], distractions: 1 },
    { name: "a paused focus session counts as outside focus", focus: { phase: "paused", activeSession: focusSession() }, lines: ["QORVEX:ANGRY"], distractions: 0 },
    { name: "a break counts as outside focus", focus: { phase: "running", activeSession: { id: "b", kind: "shortBreak", distractionCount: 0 } }, lines: ["QORVEX:ANGRY"] },
    { name: "a focus session that had its 3 cues gets no more", focus: { phase: "running", activeSession: focusSession(3) }, lines: [], distractions: 3, count: 3 },
    { name: "a private window", answer: { privateWindow: true }, lines: [] },
    { name: "an unreadable window", answer: { readable: false }, lines: [] },
    { name: "a browser that is not selected", answer: { browser: "edge" }, lines: [] },
    { name: "no browser in front", answer: { browser: null }, lines: [] },
    { name: "another site", answer: { instagram: false }, lines: [] },
    { name: "idle for 60 s", answer: { idleSeconds: 60 }, lines: [] },
    { name: "idle for 59 s", answer: { idleSeconds: 59 }, lines: ["QORVEX:ANGRY"] },
    { name: "the sleep window", world: { asleep: true }, lines: [] },
    { name: "a firmware update", world: { firmwareBusy: true }, lines: [] },
    { name: "a device exchange under way", world: { busy: true }, lines: [] },
  ])("$name", async (c) => {
    const { guard, world, focus, lines } = setUp();
    Object.assign(world.answer, c.answer);
    Object.assign(world, c.world);
    if (c.focus) focus.setState(c.focus);
    guard.start();
    await seconds(3);
    expect(lines).toEqual(c.lines);
    expect(guard.getState().reminderCount).toBe(c.count ?? c.lines.length);
    if (c.distractions !== undefined) expect(focus.getState().activeSession?.distractionCount).toBe(c.distractions);
  });

  it.each([
    { name: "while the guard is off", stored: { enabled: false, browsers: ["chrome"] } },
    { name: "while the device is offline", world: { connected: false } },
  ])("takes no native sample $name", async (c) => {
    const { guard, world, sample, lines } = setUp(c.stored);
    Object.assign(world, c.world ?? {});
    guard.start();
    await seconds(5);
    expect(sample).not.toHaveBeenCalled();
    expect(lines).toEqual([]);
  });

  it("gives a visit its cue once the grace time has passed, and no second cue within 120 s", async () => {
    const { guard, world, lines } = setUp({ enabled: true, graceSeconds: 15, browsers: ["chrome"] });
    guard.start();
    await seconds(15); // the visit began with the first tick, 1 s in
    expect(lines).toEqual([]);
    await seconds(1);
    expect(lines).toEqual(["QORVEX:ANGRY"]);
    world.answer.instagram = false;
    await seconds(10);
    world.answer.instagram = true;
    await seconds(100);
    expect(lines).toHaveLength(1);
    await seconds(20);
    expect(lines).toEqual(["QORVEX:ANGRY", "QORVEX:ANGRY"]);
  });

  it("a cue that cannot be written lowers the count again and records no distraction", async () => {
    const { guard, world, focus, lines } = setUp();
    focus.setState({ phase: "running", activeSession: focusSession(1) });
    world.writable = false;
    guard.start();
    await seconds(1);
    expect(lines).toEqual([]);
    expect(guard.getState().reminderCount).toBe(1);
    expect(focus.recordDistractionReminder).not.toHaveBeenCalled();
  });

  it("discards an answer that was on its way when the focus timer changed phase", async () => {
    const { guard, focus, lines, sample } = setUp();
    const held = deferred<GuardSample>();
    sample.mockReturnValueOnce(held.promise);
    guard.start();
    await seconds(1);
    await seconds(1); // a tick while the sample is out takes none
    expect(sample).toHaveBeenCalledTimes(1);
    focus.setState({ phase: "running", activeSession: focusSession() });
    focus.setState({ phase: "paused" });
    held.resolve({ ...instagramInChrome });
    await vi.advanceTimersByTimeAsync(0);
    expect(lines).toEqual([]);
  });

  it("stops sampling when stopped", async () => {
    const { guard, sample } = setUp();
    guard.start();
    await seconds(2);
    guard.stop();
    await seconds(5);
    expect(sample).toHaveBeenCalledTimes(2);
    expect(sample).toHaveBeenCalledWith(["chrome"]);
  });

  it("a snooze holds cues back for 300 s and shows as snoozed", async () => {
    const { guard, world, lines } = setUp();
    world.answer.instagram = false;
    guard.start();
    await seconds(1);
    guard.snooze();
    world.answer.instagram = true;
    await seconds(298);
    expect(lines).toEqual([]);
    expect(guard.getState().snoozed).toBe(true);
    await seconds(2);
    expect(lines).toEqual(["QORVEX:ANGRY"]);
    expect(guard.getState().snoozed).toBe(false);
  });
});

describe("the guard's settings", () => {
  it.each([
    { stored: { enabled: 1, graceSeconds: 45, browsers: ["safari", "edge", 3, "chrome"] }, preferences: { enabled: true, graceSeconds: 45, browsers: ["edge", "chrome"] } },
    { stored: { enabled: false, graceSeconds: "15", browsers: "chrome" }, preferences: { enabled: false, graceSeconds: 0, browsers: [] } },
    { stored: MISSING, preferences: { enabled: false, graceSeconds: 0, browsers: [] } },
    { stored: [true], preferences: { enabled: false, graceSeconds: 0, browsers: [] } },
  ])("load $stored", ({ stored, preferences }) => {
    expect(setUp(stored).guard.getState().preferences).toEqual(preferences);
  });

  it("a stored grace of 45 behaves as instant", async () => {
    const { guard, lines } = setUp({ enabled: true, graceSeconds: 45, browsers: ["chrome"] });
    guard.start();
    await seconds(1);
    expect(lines).toEqual(["QORVEX:ANGRY"]);
  });

  it("turning on with no browser selects the four default browsers; off and on again keeps the user's list", () => {
    const { guard, saved } = setUp({});
    guard.setEnabled(true);
    expect(saved.get(GUARD_DOCUMENT)).toEqual({ enabled: true, graceSeconds: 0, browsers: ["chrome", "edge", "firefox", "yandex"] });
    guard.setBrowser("edge", false);
    guard.setBrowser("opera", true);
    guard.setBrowser("opera", true);
    guard.setEnabled(false);
    guard.setEnabled(true);
    expect(saved.get(GUARD_DOCUMENT)).toEqual({ enabled: true, graceSeconds: 0, browsers: ["chrome", "firefox", "yandex", "opera"] });
  });

  it.each([
    [30, 30],
    [45, 0],
    [-1, 0],
  ])("grace %s is saved as %s", (grace, expected) => {
    const { guard, saved } = setUp();
    guard.setGrace(grace);
    expect(saved.get(GUARD_DOCUMENT)).toMatchObject({ graceSeconds: expected });
  });

  it("tells each browser's access from the selection and the running browsers; a failed scan counts as none running", async () => {
    const { guard, world } = setUp({ enabled: true, browsers: ["chrome", "edge"] });
    world.running = ["chrome", "opera"];
    await guard.refreshAccess();
    expect(guard.getState().access).toEqual({
      chrome: "ready", edge: "waiting", opera: "off", firefox: "openBrowser", yandex: "openBrowser", brave: "openBrowser", vivaldi: "openBrowser",
    });
    world.running = new Error("GUARD_FAILED");
    await guard.refreshAccess();
    expect(guard.getState().access).toMatchObject({ chrome: "waiting", opera: "openBrowser" });
  });

  it.each([
    { name: "a connected idle device", expected: "deviceSent", lines: ["QORVEX:ANGRY"] },
    { name: "an offline device", world: { connected: false }, expected: "deviceUnavailable", lines: [] },
    { name: "a firmware update", world: { firmwareBusy: true }, expected: "deviceUnavailable", lines: [] },
    { name: "a line that cannot be written", world: { writable: false }, expected: "deviceUnavailable", lines: [] },
    { name: "a running focus session", phase: "running", expected: "deviceUnavailable", lines: [] },
    { name: "a paused focus session", phase: "paused", expected: "deviceUnavailable", lines: [] },
  ])("the device test with $name answers $expected", async (c) => {
    const { guard, world, focus, lines } = setUp();
    Object.assign(world, c.world ?? {});
    if (c.phase) focus.setState({ phase: c.phase, activeSession: focusSession() });
    await guard.testDevice();
    expect(guard.getState().deviceMessage).toBe(c.expected);
    expect(lines).toEqual(c.lines);
    expect(guard.getState().reminderCount).toBe(0);
  });
});
