import { describe, expect, it } from "vitest";
import {
  closeActiveInterval,
  consistentFocusSeconds,
  dailyFocusProgress,
  readFocusSession,
  recordedFocusSeconds,
  type FocusSession,
} from "./focusSession";

const T0 = new Date(2026, 2, 10, 9, 0).getTime();
const s = (seconds: number) => T0 + seconds * 1000;

function session(fields: Partial<FocusSession> = {}): FocusSession {
  return { ...readFocusSession({ id: "x", startedAt: T0, duration: 100 }, T0, () => "new"), ...fields };
}

describe("closeActiveInterval", () => {
  it.each<[string, Partial<FocusSession>, number, number]>([
    ["closes the open stretch at t", { activeIntervals: [], activeSince: s(0) }, s(40), 40],
    ["never records more than the planned duration", { activeIntervals: [{ start: s(0), end: s(70) }], activeSince: s(80) }, s(200), 100],
    ["adds no stretch for a t before the open one began", { activeIntervals: [], activeSince: s(50) }, s(10), 0],
    ["counts a null list as empty", { activeIntervals: null, activeSince: s(0) }, s(30), 30],
  ])("%s", (_name, fields, t, recorded) => {
    const closed = closeActiveInterval(session(fields), t);
    expect(recordedFocusSeconds(closed)).toBe(recorded);
    expect(closed).toMatchObject({ activeSince: null, observedUntil: t });
  });

  it("leaves a session without an open stretch as it is", () => {
    const paused = session({ activeIntervals: [{ start: s(0), end: s(5) }] });
    expect(closeActiveInterval(paused, s(99))).toBe(paused);
  });
});

describe("consistentFocusSeconds", () => {
  it.each<[string, Partial<FocusSession>, number | null]>([
    ["running", { endedAt: null }, null],
    ["ended before it started", { endedAt: s(-1) }, null],
    ["negative seconds", { endedAt: s(10), focusSeconds: -1 }, null],
    ["without stretches: capped by the wall time", { endedAt: s(10), focusSeconds: 50, activeIntervals: null }, 10],
    ["stretches in order", { endedAt: s(60), activeIntervals: [{ start: s(0), end: s(10) }, { start: s(20), end: s(50) }] }, 40],
    ["a stretch before the start", { endedAt: s(60), activeIntervals: [{ start: s(-5), end: s(10) }] }, null],
    ["overlapping stretches", { endedAt: s(60), activeIntervals: [{ start: s(0), end: s(30) }, { start: s(20), end: s(40) }] }, null],
    ["a stretch after the end", { endedAt: s(60), activeIntervals: [{ start: s(0), end: s(70) }] }, null],
  ])("%s", (_name, fields, expected) => {
    expect(consistentFocusSeconds(session(fields))).toBe(expected);
  });
});

describe("readFocusSession", () => {
  it("fills an empty object with the defaults and a new id", () => {
    expect(readFocusSession({}, T0, () => "new")).toMatchObject({
      id: "new",
      taskID: null,
      taskTitle: "Erkin fokus",
      displayTitle: "Qorvex Focus",
      deviceDisplayTitleSnapshot: "Qorvex Focus",
      durationSec: 1500,
      kind: "focus",
      duration: 1500,
      startedAt: T0,
      completed: false,
      activeIntervals: null,
    });
  });

  it.each([null, [], "text", 5])("refuses %j, so the document is set aside", (value) => {
    expect(() => readFocusSession(value, T0, () => "new")).toThrow();
  });
});

describe("dailyFocusProgress", () => {
  it("counts today's completed focus periods once per id", () => {
    const done = (id: string, endedAt: number, fields: Partial<FocusSession> = {}) =>
      session({ id, endedAt, completed: true, focusSeconds: 100, ...fields });
    const history = [
      done("a", s(60)),
      done("a", s(60)),
      done("b", s(120), { focusSeconds: -5 }),
      done("c", s(60), { kind: "shortBreak" }),
      done("d", s(60), { completed: false }),
      done("e", s(-86_400)),
    ];
    expect(dailyFocusProgress(history, 0, s(600))).toEqual({ completed: 2, seconds: 100, goal: 1, fraction: 1, goalReached: true });
    expect(dailyFocusProgress(history, 4, s(600))).toMatchObject({ fraction: 0.5, goalReached: false });
  });
});
