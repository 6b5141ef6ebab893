import { native } from "../../test/desktop";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import {
  FOCUS_ACTIVE_DOCUMENT,
  FOCUS_COMPLETION_SOUND_DOCUMENT,
  FOCUS_DAILY_GOAL_DOCUMENT,
  FOCUS_HISTORY_DOCUMENT,
} from "./focusState";
import { focusDeviceLines } from "../../device/public";
import type { FocusTask } from "../../shared/feature/focusLinks";
import { createStore } from "../../shared/kit/store";
import { createFocusTimer } from "./focusTimer";
import type { FocusSession } from "./focusSession";

const START = new Date(2026, 2, 10, 9, 0).getTime();
const TASK: FocusTask = { id: "ab-12", title: "Write: report | draft", deviceDisplayTitle: "Write: report | draft", focusDurationSec: 600 };

let ids = 0;

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  native.reset();
  ids = 0;
});

afterEach(() => {
  vi.useRealTimers();
});

function texts(stored: Record<string, unknown>): Record<string, string> {
  return Object.fromEntries(
    Object.entries(stored).map(([key, value]) => [key, typeof value === "string" ? value : JSON.stringify(value)]),
  );
}

// The real document client over the fake program, holding the given documents, and a timer
// whose device lines, task calls, notifications and chimes are recorded.
async function setUp(stored: Record<string, unknown> = {}, options: { configure?: boolean } = {}) {
  native.answerOnce("kv_load_all", texts(stored));
  const documents = new KvDocumentClient({ sleep: async () => undefined });
  await documents.init();
  native.reset();
  native.answer("kv_set", null).answer("kv_remove", null);
  const lines: string[] = [];
  const moods: string[] = [];
  const tasks = { open: createStore((): readonly FocusTask[] => []), markFocusStarted: vi.fn(), recordCompletedFocus: vi.fn() };
  const notifier = { focusCompleted: vi.fn(async () => undefined) };
  const chime = vi.fn();
  const timer = createFocusTimer({ documents, notifier, chime, newId: () => `id-${++ids}` });
  timer.link({
    // The lines in the device's own vocabulary, as the app links them.
    device: focusDeviceLines({
      send(command) {
        lines.push(command.raw);
        moods.push(command.mood);
      },
    }),
    tasks,
  });
  timer.init();
  if (options.configure !== false) timer.configure();
  return {
    timer,
    documents,
    lines,
    moods,
    tasks,
    notifier,
    chime,
    stored: (key: string): unknown => {
      const text = documents.text(key);
      return text === undefined ? undefined : (JSON.parse(text) as unknown);
    },
  };
}

function session(fields: Partial<FocusSession>): Partial<FocusSession> {
  return {
    id: "s-1",
    taskID: "t-9",
    taskTitle: "Read",
    displayTitle: "Read",
    deviceDisplayTitleSnapshot: "Read",
    durationSec: 1500,
    kind: "focus",
    duration: 1500,
    startedAt: START - 3_600_000,
    endedAt: null,
    focusSeconds: 0,
    completed: false,
    distractionCount: 0,
    activeIntervals: [],
    activeSince: null,
    observedUntil: null,
    ...fields,
  };
}

describe("phases", () => {
  type Step = "start" | "pause" | "resume" | "completeNow" | "cancel" | "dismissCompletion";
  it.each<[Step[], string]>([
    [[], "idle"],
    [["start"], "running"],
    [["start", "pause"], "paused"],
    [["start", "pause", "resume"], "running"],
    [["start", "completeNow"], "completed"],
    [["start", "pause", "completeNow"], "completed"],
    [["start", "cancel"], "idle"],
    [["start", "pause", "cancel"], "idle"],
    [["start", "completeNow", "dismissCompletion"], "idle"],
    [["start", "completeNow", "start"], "running"],
    [["pause", "resume", "dismissCompletion"], "idle"],
    [["start", "resume"], "running"],
    [["start", "dismissCompletion"], "running"],
  ])("%j ends %s", async (steps, phase) => {
    const { timer } = await setUp();
    for (const step of steps) {
      if (step === "start") timer.start(null);
      else timer[step]();
    }
    expect(timer.getState().phase).toBe(phase);
    expect(timer.active()).toBe(phase === "running" || phase === "paused");
  });

  it("setKind takes the kind's default duration only while no session runs", async () => {
    const { timer } = await setUp();
    timer.setKind("longBreak");
    expect(timer.getState()).toMatchObject({ selectedKind: "longBreak", duration: 900, remaining: 900 });
    timer.start(null);
    timer.setKind("shortBreak");
    expect(timer.getState()).toMatchObject({ selectedKind: "shortBreak", duration: 900 });
  });

  it("startFromTaskNavigation refuses while a session is active and otherwise starts a focus period", async () => {
    const { timer } = await setUp();
    timer.setKind("shortBreak");
    expect(timer.startFromTaskNavigation(TASK)).toBe(true);
    expect(timer.getState()).toMatchObject({ selectedKind: "focus", duration: 600, phase: "running" });
    timer.pause();
    expect(timer.startFromTaskNavigation(null)).toBe(false);
  });

  it.each([
    [30, 60],
    [20000, 14400],
    [90.5, 90.5],
  ])("setDuration(%d) gives %d, and changes nothing while a session runs or is paused", async (input, expected) => {
    const { timer } = await setUp();
    timer.setDuration(input);
    expect(timer.getState()).toMatchObject({ duration: expected, remaining: expected });
    timer.start(null);
    timer.setDuration(300);
    timer.pause();
    timer.setDuration(300);
    expect(timer.getState().duration).toBe(expected);
  });

  it.each([
    [0, 1],
    [30, 24],
    [4.6, 5],
    [Number.NaN, 1],
  ])("setDailyGoal(%d) stores %d", async (input, expected) => {
    const { timer, stored } = await setUp();
    timer.setDailyGoal(input);
    expect(timer.getState().dailyGoal).toBe(expected);
    expect(stored(FOCUS_DAILY_GOAL_DOCUMENT)).toBe(expected);
  });
});

describe("ticks", () => {
  it("sends one tick line per whole second and derives the remaining time from the clock", async () => {
    const { timer, lines } = await setUp();
    timer.start(null);
    vi.advanceTimersByTime(3000);
    expect(lines.slice(1)).toEqual(["QORVEX:FOCUS_TICK:1499:0", "QORVEX:FOCUS_TICK:1498:0", "QORVEX:FOCUS_TICK:1497:0"]);
    expect(timer.getState().remaining).toBe(1497);
  });

  it("a late tick sends the new second once and none for the seconds in between", async () => {
    const { timer, lines } = await setUp();
    timer.start(null);
    vi.setSystemTime(START + 1400);
    vi.advanceTimersByTime(1000);
    expect(lines.slice(1)).toEqual(["QORVEX:FOCUS_TICK:1498:0"]);
    expect(timer.getState().remaining).toBeCloseTo(1497.6);
  });

  it("a tick whose rounded second did not change sends nothing", async () => {
    const { timer, lines } = await setUp();
    timer.setDuration(100.5);
    timer.start(null);
    vi.advanceTimersByTime(2000);
    // 99.5 and 98.5 round up to 100 and 99.
    expect(lines.slice(1)).toEqual(["QORVEX:FOCUS_TICK:100:0", "QORVEX:FOCUS_TICK:99:1"]);
  });

  it("checkpoints the running session into its document every 15 s", async () => {
    const { timer, stored } = await setUp();
    timer.start(null);
    vi.advanceTimersByTime(14_000);
    expect(stored(FOCUS_ACTIVE_DOCUMENT)).toMatchObject({ observedUntil: START });
    vi.advanceTimersByTime(1000);
    expect(stored(FOCUS_ACTIVE_DOCUMENT)).toMatchObject({ observedUntil: START + 15_000, activeSince: START });
  });

  it("a session paused at ten minutes left and resumed an hour later goes on at ten minutes", async () => {
    const { timer, lines } = await setUp();
    timer.start(null);
    vi.advanceTimersByTime(900_000);
    timer.pause();
    vi.advanceTimersByTime(3_600_000);
    timer.resume();
    expect(lines.at(-1)).toBe("QORVEX:FOCUS_RESUME:600:60");
    vi.advanceTimersByTime(1000);
    expect(lines.at(-1)).toBe("QORVEX:FOCUS_TICK:599:60");
  });

  it("the 30-second clock keeps today's views fresh", async () => {
    const { timer } = await setUp();
    vi.advanceTimersByTime(30_000);
    expect(timer.getState().clock).toBe(START + 30_000);
  });
});

describe("device lines", () => {
  it("a task's focus period that runs out: start, ticks, pause, resume, done and goal", async () => {
    const { timer, lines, moods, tasks, notifier, chime } = await setUp();
    timer.start(TASK);
    vi.advanceTimersByTime(1000);
    timer.pause();
    vi.advanceTimersByTime(5000);
    timer.resume();
    vi.advanceTimersByTime(599_000);
    expect(lines.slice(0, 4)).toEqual([
      "QORVEX:FOCUS_START:600:600:0:Write report draft::0:0",
      "QORVEX:FOCUS_TICK:599:0",
      "QORVEX:FOCUS_PAUSE:manual",
      "QORVEX:FOCUS_RESUME:599:0",
    ]);
    expect(lines.slice(-2)).toEqual(["QORVEX:FOCUS_DONE:AB-12:600:0:0", "QORVEX:POMO_FINISH:1"]);
    expect(moods.slice(0, 3)).toEqual(["focus", "focus", "paused"]);
    expect(moods.slice(-2)).toEqual(["happy", "happy"]);
    expect(tasks.markFocusStarted).toHaveBeenCalledWith("ab-12");
    expect(tasks.recordCompletedFocus).toHaveBeenCalledWith(expect.objectContaining({ taskID: "ab-12" }), 600);
    expect(notifier.focusCompleted).toHaveBeenCalledWith(TASK.title, 1);
    expect(chime).toHaveBeenCalledTimes(1);
    expect(timer.getState()).toMatchObject({
      phase: "completed",
      remaining: 0,
      completedSummary: { taskTitleSnapshot: TASK.title, focusSeconds: 600, completedToday: 1 },
    });
  });

  it("finishing early counts the running seconds and the distractions", async () => {
    const { timer, lines, stored } = await setUp();
    timer.start(TASK);
    vi.advanceTimersByTime(90_500);
    timer.recordDistractionReminder();
    timer.recordDistractionReminder();
    expect(stored(FOCUS_ACTIVE_DOCUMENT)).toMatchObject({ distractionCount: 2 });
    timer.completeNow();
    expect(lines.slice(-2)).toEqual(["QORVEX:FOCUS_DONE:AB-12:90:2:0", "QORVEX:POMO_FINISH:1"]);
    expect(stored(FOCUS_ACTIVE_DOCUMENT)).toBeUndefined();
    expect(stored(FOCUS_HISTORY_DOCUMENT)).toMatchObject([{ completed: true, focusSeconds: 90.5, endedAt: START + 90_500 }]);
  });

  it.each([
    [TASK, "QORVEX:FOCUS_CANCELLED:AB-12"],
    [null, "QORVEX:FOCUS_CANCELLED:"],
  ])("cancel sends the task id or nothing after the colon", async (task, line) => {
    const { timer, lines, stored } = await setUp();
    timer.start(task);
    vi.advanceTimersByTime(10_000);
    timer.cancel();
    expect(lines.at(-1)).toBe(line);
    expect(timer.getState()).toMatchObject({ phase: "idle", activeSession: null });
    expect(stored(FOCUS_HISTORY_DOCUMENT)).toMatchObject([{ completed: false, focusSeconds: 10 }]);
    expect(timer.completedToday()).toBe(0);
  });

  it("a completed break sends no completion lines, shows nothing, plays nothing and credits no task", async () => {
    const { timer, lines, tasks, notifier, chime } = await setUp();
    timer.setKind("shortBreak");
    timer.start(TASK);
    vi.advanceTimersByTime(300_000);
    expect(lines[0]).toBe("QORVEX:FOCUS_START:300:300:0:Write report draft::0:0");
    expect(lines.at(-1)).toBe("QORVEX:FOCUS_TICK:1:99");
    expect(timer.getState().phase).toBe("completed");
    expect(timer.getState().activeSession?.kind).toBe("shortBreak");
    expect(tasks.recordCompletedFocus).not.toHaveBeenCalled();
    expect(notifier.focusCompleted).not.toHaveBeenCalled();
    expect(chime).not.toHaveBeenCalled();
    expect(timer.completedToday()).toBe(0);
  });

  it("no chime when the completion sound is off", async () => {
    const { timer, chime, stored } = await setUp();
    timer.setCompletionSound(false);
    expect(stored(FOCUS_COMPLETION_SOUND_DOCUMENT)).toBe(false);
    timer.start(null);
    timer.completeNow();
    expect(chime).not.toHaveBeenCalled();
  });

  it("a distraction while paused or during a break changes nothing", async () => {
    const { timer } = await setUp();
    timer.start(null);
    timer.pause();
    timer.recordDistractionReminder();
    timer.cancel();
    timer.setKind("longBreak");
    timer.start(null);
    timer.recordDistractionReminder();
    expect(timer.getState().activeSession?.distractionCount).toBe(0);
  });
});

describe("restore at start-up", () => {
  const at = (seconds: number) => START - 3_600_000 + seconds * 1000;
  it.each<[string, unknown, { phase: string; remaining: number; lines: string[] }]>([
    [
      "a running session: paused at its last checkpoint",
      session({ activeIntervals: [{ start: at(0), end: at(100) }], activeSince: at(200), observedUntil: at(230) }),
      { phase: "paused", remaining: 1370, lines: ["QORVEX:FOCUS_PAUSE:manual"] },
    ],
    [
      "a paused session",
      session({ activeIntervals: [{ start: at(0), end: at(900) }], observedUntil: at(900) }),
      { phase: "paused", remaining: 600, lines: ["QORVEX:FOCUS_PAUSE:manual"] },
    ],
    [
      "a running session without a checkpoint closes at its start",
      session({ startedAt: at(0), activeSince: at(0) }),
      { phase: "paused", remaining: 1500, lines: ["QORVEX:FOCUS_PAUSE:manual"] },
    ],
    [
      "an older session without stretches gets an empty list",
      session({ activeIntervals: null, focusSeconds: 300, activeSince: at(0) }),
      { phase: "paused", remaining: 1500, lines: ["QORVEX:FOCUS_PAUSE:manual"] },
    ],
    [
      "an expired session completes at once",
      session({ activeIntervals: [{ start: at(0), end: at(1500) }], distractionCount: 3 }),
      { phase: "completed", remaining: 0, lines: ["QORVEX:FOCUS_DONE:T-9:1500:3:0", "QORVEX:POMO_FINISH:1"] },
    ],
    ["a completed session is dropped", session({ completed: true }), { phase: "idle", remaining: 1500, lines: [] }],
    ["text that is not JSON", "{not json", { phase: "idle", remaining: 1500, lines: [] }],
    ["a number", 42, { phase: "idle", remaining: 1500, lines: [] }],
    [
      "hostile fields read as their defaults",
      {
        id: 7,
        kind: "<script>",
        duration: "1e9",
        taskTitle: { x: 1 },
        activeIntervals: [{ start: "a", end: 5 }, null, { start: at(0), end: at(60) }],
        activeSince: Number.MAX_VALUE,
      },
      { phase: "paused", remaining: 1440, lines: ["QORVEX:FOCUS_PAUSE:manual"] },
    ],
    [
      "a planned duration beyond the limit is clamped",
      session({ duration: 1e9, activeIntervals: [] }),
      { phase: "paused", remaining: 14400, lines: ["QORVEX:FOCUS_PAUSE:manual"] },
    ],
  ])("%s", async (_name, active, expected) => {
    const { timer, lines, stored, chime } = await setUp({ [FOCUS_ACTIVE_DOCUMENT]: active });
    expect(timer.getState().phase).toBe(expected.phase);
    expect(timer.getState().remaining).toBeCloseTo(expected.remaining);
    expect(lines).toEqual(expected.lines);
    expect(chime).not.toHaveBeenCalled();
    if (expected.phase !== "paused") expect(stored(FOCUS_ACTIVE_DOCUMENT)).toBeUndefined();
  });

  it("a restored session keeps its kind, tells the device it is paused, and sends nothing more until resumed", async () => {
    const { timer, lines } = await setUp({
      [FOCUS_ACTIVE_DOCUMENT]: session({ kind: "longBreak", duration: 900, activeIntervals: [{ start: at(0), end: at(300) }] }),
    });
    expect(timer.getState()).toMatchObject({ selectedKind: "longBreak", duration: 900, remaining: 600 });
    vi.advanceTimersByTime(5000);
    expect(lines).toEqual(["QORVEX:FOCUS_PAUSE:manual"]);
    timer.resume();
    expect(lines).toEqual(["QORVEX:FOCUS_PAUSE:manual", "QORVEX:FOCUS_RESUME:600:33"]);
  });

  it("drops the active session when the history already holds its id", async () => {
    const { timer, stored } = await setUp({
      [FOCUS_HISTORY_DOCUMENT]: [session({ endedAt: at(10) })],
      [FOCUS_ACTIVE_DOCUMENT]: session({}),
    });
    expect(timer.getState()).toMatchObject({ phase: "idle", activeSession: null });
    expect(stored(FOCUS_ACTIVE_DOCUMENT)).toBeUndefined();
  });

  it("credits completed focus periods with stretches to their tasks again, once each in the task store", async () => {
    const credited = session({ id: "a", completed: true, endedAt: at(60), activeIntervals: [{ start: at(0), end: at(59.6) }] });
    const older = session({ id: "b", completed: true, endedAt: at(60), activeIntervals: null });
    const { tasks } = await setUp({ [FOCUS_HISTORY_DOCUMENT]: [credited, older] });
    expect(tasks.recordCompletedFocus.mock.calls).toEqual([[expect.objectContaining({ id: "a" }), 60]]);
  });

  it("unreadable goal, sound and history documents give the defaults", async () => {
    const { timer } = await setUp({
      [FOCUS_HISTORY_DOCUMENT]: { not: "a list" },
      [FOCUS_DAILY_GOAL_DOCUMENT]: "lots",
      [FOCUS_COMPLETION_SOUND_DOCUMENT]: "yes",
    });
    expect(timer.getState()).toMatchObject({ history: [], dailyGoal: 4, completionSoundEnabled: true });
  });
});

describe("persistence", () => {
  it("a session running at the stop comes back paused at its last checkpoint", async () => {
    const first = await setUp();
    first.timer.start(TASK);
    vi.advanceTimersByTime(40_000);
    const kept = Object.fromEntries(
      [FOCUS_ACTIVE_DOCUMENT, FOCUS_HISTORY_DOCUMENT].map((key) => [key, first.documents.text(key)] as const).filter(([, text]) => text !== undefined),
    );
    await first.documents.flush();
    expect(native.callsOf("kv_set").filter((args) => args.key === FOCUS_ACTIVE_DOCUMENT).length).toBeGreaterThan(0);

    const second = await setUp(kept);
    expect(second.timer.getState()).toMatchObject({ phase: "paused", duration: 600 });
    // Checkpoints at 15 s and 30 s: the ten seconds after the last one are lost.
    expect(second.timer.getState().remaining).toBe(570);
    expect(second.timer.getState().activeSession).toMatchObject({ taskID: "ab-12", activeSince: null });
  });

  it("the history document keeps the last 120 sessions while memory keeps them all", async () => {
    const { timer, stored } = await setUp();
    for (let i = 0; i < 121; i += 1) {
      timer.start(null);
      timer.cancel();
    }
    expect(timer.getState().history).toHaveLength(121);
    const history = stored(FOCUS_HISTORY_DOCUMENT) as FocusSession[];
    expect(history).toHaveLength(120);
    expect(history[0]?.id).toBe("id-2");
  });
});
