import { describe, expect, it } from "vitest";
import { GuardVisit, type VisitSample } from "./guardVisit";

// Runs samples that all show Instagram (unless a time is given as [time, false]) and answers
// the times at which a cue was due.
function dueTimes(samples: readonly (number | readonly [number, boolean])[], options: Partial<VisitSample> = {}, visit = new GuardVisit()) {
  const due: number[] = [];
  for (const entry of samples) {
    const [time, instagram] = typeof entry === "number" ? [entry, true] : entry;
    const sample: VisitSample = {
      instagram,
      sessionId: "outside",
      eligible: true,
      time,
      grace: 0,
      distractions: 0,
      limit: Number.MAX_SAFE_INTEGER,
      spacingAllowed: true,
      ...options,
    };
    if (visit.sample(sample)) due.push(time);
  }
  return due;
}

const every = (from: number, to: number, step = 1) => Array.from({ length: Math.floor((to - from) / step) + 1 }, (_, i) => from + i * step);

describe("a visit", () => {
  it.each([
    { name: "grace 0: the first counting sample", samples: [3, 4, 5], options: {}, due: [3] },
    { name: "grace 15, samples 5 s apart: the first sample 15 s in", samples: every(0, 30, 5), options: { grace: 15 }, due: [15] },
    { name: "grace 15, a 6 s gap restarts the clock", samples: [0, 5, 11, 16, 21, 26, 27], options: { grace: 15 }, due: [26] },
    { name: "leaving and coming back 30 s after a cue: the next one 120 s after the first", samples: [0, 1, [10, false], ...every(30, 125, 5)], options: {}, due: [0, 120] },
    { name: "one unbroken visit gets one cue however long", samples: every(0, 400, 5), options: {}, due: [0] },
    { name: "a sample back in time restarts the visit", samples: [10, 12, 5, 7, 9, 10], options: { grace: 5 }, due: [10] },
    { name: "a focus session's limit of 3 with 2 stored: one more", samples: [0, [1, false], 200], options: { distractions: 2, limit: 3 }, due: [0] },
    { name: "not eligible: nothing, and the visit restarts", samples: [0, 4, 8], options: { eligible: false, grace: 2 }, due: [] },
    { name: "spacing not allowed by the service: nothing", samples: [0, 1], options: { spacingAllowed: false }, due: [] },
    { name: "no session: nothing", samples: [0, 1], options: { sessionId: null }, due: [] },
  ] as const)("$name", ({ samples, options, due }) => {
    expect(dueTimes(samples, options)).toEqual(due);
  });

  it("counts the cues of its session, never below the session's stored distractions, and starts afresh with a new session", () => {
    const visit = new GuardVisit();
    dueTimes([0], { sessionId: "focus-1", distractions: 2, limit: 3 }, visit);
    expect(visit.count).toBe(3);
    visit.snooze(10);
    expect(dueTimes([11, 12], { sessionId: "focus-1", distractions: 0, limit: 3 }, visit)).toEqual([]);
    expect(dueTimes([13], { sessionId: "outside" }, visit)).toEqual([13]); // the snooze ends with the session
    expect(visit.count).toBe(1);
    visit.discardUndeliveredReminder();
    visit.discardUndeliveredReminder();
    expect(visit.count).toBe(0);
  });

  it("a snooze holds cues back for 300 s", () => {
    const visit = new GuardVisit();
    dueTimes([[0, false]], {}, visit);
    visit.snooze(0);
    expect(dueTimes(every(290, 300, 2), {}, visit)).toEqual([300]);
  });
});
