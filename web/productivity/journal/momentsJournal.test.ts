import { describe, expect, it, vi } from "vitest";
import { localDayKey } from "../../shared/day/calendarMath";
import { flatText, type DocText } from "../../core/pieceText";
import { MomentsJournal, type JournalDocuments } from "./momentsJournal";
import {
  FOCUS_ACTIVE_SOURCE,
  FOCUS_HISTORY_SOURCE,
  HABIT_CONFIGURATIONS_SOURCE,
  HABITS_SOURCE,
  MOMENTS_HISTORY_DOCUMENT,
  TASKS_SOURCE,
  validateJournal,
  type MomentsHistory,
} from "./momentsHistory";
import { focusSession, local, taskRecord } from "./testJournal";

const NOW = local(2026, 3, 10, 15, 30);

// The documents as the client holds them, with every write the journal asked for.
class FakeDocuments implements JournalDocuments {
  readonly docs = new Map<string, DocText>();
  readonly writes: string[] = [];
  constructor(stored: Record<string, unknown> = {}) {
    for (const [key, value] of Object.entries(stored)) this.docs.set(key, typeof value === "string" ? value : JSON.stringify(value));
  }
  text(key: string) {
    const text = this.docs.get(key);
    return text === undefined ? undefined : flatText(text);
  }
  stored(key: string) {
    return this.docs.get(key);
  }
  adopt() {
    return Promise.resolve(false);
  }
  put(key: string, text: DocText) {
    this.docs.set(key, text);
    this.writes.push(key);
  }
  drop(key: string) {
    this.docs.delete(key);
    this.writes.push(`-${key}`);
  }
  journal(): MomentsHistory {
    return JSON.parse(this.text(MOMENTS_HISTORY_DOCUMENT) ?? "null") as MomentsHistory;
  }
}

function setUp(stored: Record<string, unknown> = {}) {
  const documents = new FakeDocuments(stored);
  let clock = NOW;
  let ids = 0;
  const journal = new MomentsJournal(documents, { now: () => clock, newId: () => `u${++ids}` });
  // What a store's save through the client does: the journal first, then the source.
  const save = (key: string, value: unknown, focusSessionId?: string) => {
    const text = JSON.stringify(value);
    if (journal.beforeSave(key, text, focusSessionId)) documents.put(key, text);
  };
  const remove = (key: string) => {
    if (journal.beforeRemove(key)) documents.drop(key);
  };
  return { documents, journal, save, remove, setNow: (t: number) => void (clock = t) };
}

const habitConfigurations = [
  { id: "drink_water", title: "Suv ichish", enabled: true, dailyTarget: 6 },
  { id: "walking", title: "Yurish", enabled: false, dailyTarget: 1 },
];

describe("a journal built at first start", () => {
  it.each([
    ["today's habit counts", localDayKey(NOW), 1],
    ["yesterday's habit counts", localDayKey(local(2026, 3, 9, 12)), 0],
  ])("records a baseline completion and observes %s only when they are today's", (_name, dayKey, habitDays) => {
    const { journal, documents } = setUp({
      [TASKS_SOURCE]: [taskRecord({ id: "a", isCompleted: true, completedAt: local(2026, 3, 10, 9) }), taskRecord({ id: "b" })],
      [HABITS_SOURCE]: { dayKey, waterCount: 3, walkingCount: 1 },
      [HABIT_CONFIGURATIONS_SOURCE]: habitConfigurations,
    });
    const history = journal.momentsHistory();
    expect(history.startedAt).toBe(NOW);
    expect(history.taskEvents).toEqual([
      { id: `a-complete-${local(2026, 3, 10, 9) / 1000}`, taskID: "a", date: local(2026, 3, 10, 9), kind: "complete", baseline: true },
    ]);
    expect(history.habitDays).toHaveLength(habitDays);
    if (habitDays === 1) {
      expect(history.habitDays[0]).toMatchObject({ dayKey, baseline: true, observedAt: NOW });
      expect(history.habitDays[0].values).toEqual([
        { id: "drink_water", title: "Suv ichish", count: 3, target: 6, enabled: true, unit: "checkIn" },
        { id: "walking", title: "Yurish", count: 1, target: 1, enabled: false, unit: "checkIn" },
      ]);
    }
    expect(documents.writes).toEqual([MOMENTS_HISTORY_DOCUMENT]);
    expect(journal.sourceText(TASKS_SOURCE)).toBe(documents.text(TASKS_SOURCE));
  });

  it("counts the focus sessions it found as already credited to their tasks", () => {
    const { journal } = setUp({
      [FOCUS_HISTORY_SOURCE]: [
        focusSession({ id: "done", taskID: "a", startedAt: local(2026, 3, 9, 9), endedAt: local(2026, 3, 9, 9, 25) }),
        focusSession({ id: "stopped", completed: false, startedAt: local(2026, 3, 9, 10), endedAt: local(2026, 3, 9, 10, 5) }),
        focusSession({ id: "break", kind: "shortBreak", startedAt: local(2026, 3, 9, 11), endedAt: local(2026, 3, 9, 11, 5) }),
      ],
    });
    expect(journal.momentsHistory().appliedFocusSessions).toEqual(["done"]);
    expect(journal.hasAppliedFocusSession("done")).toBe(true);
    expect(journal.hasAppliedFocusSession("stopped")).toBe(false);
  });
});

describe("folding source saves", () => {
  it("records completion, undo and completion again as three events, and forgets a deleted task", () => {
    const { journal, save, setNow } = setUp({
      [TASKS_SOURCE]: [taskRecord({ id: "a", title: "Report" })],
      [FOCUS_HISTORY_SOURCE]: [focusSession({ id: "s1", taskID: "a", taskTitle: "Report", startedAt: local(2026, 3, 10, 8), endedAt: local(2026, 3, 10, 8, 25) })],
    });
    journal.momentsHistory();
    const first = local(2026, 3, 10, 15, 31);
    const undo = local(2026, 3, 10, 15, 32, );
    const again = local(2026, 3, 10, 15, 40) + 500;
    setNow(again);
    save(TASKS_SOURCE, [taskRecord({ id: "a", isCompleted: true, completedAt: first, updatedAt: first })]);
    save(TASKS_SOURCE, [taskRecord({ id: "a", updatedAt: undo })]);
    save(TASKS_SOURCE, [taskRecord({ id: "a", isCompleted: true, completedAt: again, updatedAt: again })]);
    const events = journal.momentsHistory().taskEvents;
    expect(events.map((event) => [event.kind, event.date, event.baseline])).toEqual([
      ["complete", first, false],
      ["reopen", undo, false],
      ["complete", again, false],
    ]);
    expect(events[2].id).toBe(`a-complete-${String(again / 1000)}`);
    expect(new Set(events.map((event) => event.id)).size).toBe(3);

    save(TASKS_SOURCE, []);
    const after = journal.momentsHistory();
    expect(after.taskEvents).toEqual([]);
    expect(after.focus[0]).toMatchObject({ id: "s1", taskID: null, taskTitle: "", displayTitle: "", deviceDisplayTitleSnapshot: "" });
  });

  it("folds ended sessions once per id and leaves running or future ones out", () => {
    const { journal, save } = setUp();
    journal.momentsHistory();
    const ended = focusSession({ id: "s1", startedAt: local(2026, 3, 10, 9), endedAt: local(2026, 3, 10, 9, 10), completed: false });
    save(FOCUS_HISTORY_SOURCE, [
      ended,
      focusSession({ id: "open", startedAt: local(2026, 3, 10, 10), endedAt: null }),
      focusSession({ id: "future", startedAt: local(2026, 3, 10, 16), endedAt: local(2026, 3, 10, 16, 30) }),
      focusSession({ id: "backwards", startedAt: local(2026, 3, 10, 11), endedAt: local(2026, 3, 10, 10) }),
    ]);
    save(FOCUS_HISTORY_SOURCE, [{ ...ended, completed: true }]);
    expect(journal.momentsHistory().focus.map((s) => [s.id, s.completed])).toEqual([["s1", true]]);
  });

  it("writes nothing for a save that changes nothing or a focus session already credited", () => {
    const { journal, documents, save } = setUp({ [TASKS_SOURCE]: [] });
    journal.momentsHistory();
    documents.writes.length = 0;
    const tasks = [taskRecord({ id: "a" })];
    save(TASKS_SOURCE, tasks);
    save(TASKS_SOURCE, tasks);
    expect(journal.momentsHistory().revision).toBe(1);
    save(TASKS_SOURCE, [taskRecord({ id: "a", title: "Credited" })], "s1");
    save(TASKS_SOURCE, [taskRecord({ id: "a", title: "Credited twice" })], "s1");
    expect(journal.momentsHistory().revision).toBe(2);
    expect(journal.momentsHistory().appliedFocusSessions).toEqual(["s1"]);
    expect(documents.writes).toEqual([MOMENTS_HISTORY_DOCUMENT, TASKS_SOURCE, MOMENTS_HISTORY_DOCUMENT, TASKS_SOURCE]);
    expect(JSON.parse(documents.text(TASKS_SOURCE)!)).toMatchObject([{ title: "Credited" }]);
  });

  it("observes a habit day again only when its values change", () => {
    const { journal, save } = setUp({ [HABIT_CONFIGURATIONS_SOURCE]: habitConfigurations });
    journal.momentsHistory();
    const today = localDayKey(NOW);
    save(HABITS_SOURCE, { dayKey: today, waterCount: 1 });
    save(HABITS_SOURCE, { dayKey: today, waterCount: 1, updatedAt: 5 });
    save(HABITS_SOURCE, { dayKey: today, waterCount: 2 });
    expect(journal.momentsHistory().habitDays.map((day) => day.values[0].count)).toEqual([1, 2]);
  });

  it("reads each task list text once, not again as the previous text of the next save", () => {
    const { save } = setUp({ [TASKS_SOURCE]: [taskRecord({ id: "once" })] });
    const first = [taskRecord({ id: "once", isCompleted: true, completedAt: local(2026, 3, 10, 9) })];
    save(TASKS_SOURCE, first);
    const real = JSON.parse;
    let readsOfFirst = 0;
    const parse = vi.spyOn(JSON, "parse").mockImplementation((text: string) => {
      if (text === JSON.stringify(first)) readsOfFirst += 1;
      return real(text) as unknown;
    });
    try {
      save(TASKS_SOURCE, [...first, taskRecord({ id: "twice" })]);
      expect(readsOfFirst).toBe(0);
    } finally {
      parse.mockRestore();
    }
  });

  it("wraps the revision after the largest unsigned 32-bit value", () => {
    const stored = { schemaVersion: 1, startedAt: NOW, revision: 4294967295 };
    const { journal, save } = setUp({ [MOMENTS_HISTORY_DOCUMENT]: stored });
    save(FOCUS_ACTIVE_SOURCE, { id: "x" });
    expect(journal.momentsHistory().revision).toBe(0);
  });
});

describe("removing a source", () => {
  function populated() {
    const setup = setUp({
      [TASKS_SOURCE]: [taskRecord({ id: "a", isCompleted: true, completedAt: local(2026, 3, 10, 9) })],
      [FOCUS_HISTORY_SOURCE]: [focusSession({ id: "s1", startedAt: local(2026, 3, 10, 9), endedAt: local(2026, 3, 10, 9, 25) })],
      [FOCUS_ACTIVE_SOURCE]: { id: "live" },
      [HABITS_SOURCE]: { dayKey: localDayKey(NOW), waterCount: 1 },
      [HABIT_CONFIGURATIONS_SOURCE]: habitConfigurations,
    });
    setup.journal.momentsHistory();
    setup.journal.claimMilestone("focus10h");
    return setup;
  }

  it.each([
    [TASKS_SOURCE, { taskEvents: 0, focus: 1, applied: 1, habitDays: 1, milestones: 0 }],
    [FOCUS_HISTORY_SOURCE, { taskEvents: 1, focus: 0, applied: 0, habitDays: 1, milestones: 0 }],
    [FOCUS_ACTIVE_SOURCE, { taskEvents: 1, focus: 1, applied: 1, habitDays: 1, milestones: 1 }],
    [HABITS_SOURCE, { taskEvents: 1, focus: 1, applied: 1, habitDays: 0, milestones: 0 }],
    [HABIT_CONFIGURATIONS_SOURCE, { taskEvents: 1, focus: 1, applied: 1, habitDays: 0, milestones: 0 }],
  ])("%s clears what derives from it", (key, left) => {
    const { journal, documents, remove } = populated();
    remove(key);
    const history = journal.momentsHistory();
    expect({
      taskEvents: history.taskEvents.length,
      focus: history.focus.length,
      applied: history.appliedFocusSessions.length,
      habitDays: history.habitDays.length,
      milestones: Object.keys(history.milestones).length,
    }).toEqual(left);
    expect(history.sources[key]).toBeUndefined();
    expect(history.revision).toBe(1);
    expect(documents.text(key)).toBeUndefined();
  });
});

describe("a stored journal that does not read", () => {
  it.each([
    ["text that is not JSON", "{"],
    ["another schema", JSON.stringify({ schemaVersion: 2, startedAt: 1 })],
    ["no start", JSON.stringify({ schemaVersion: 1 })],
  ])("(%s) stays on disk as it is while sources are saved and removed", (_name, damaged) => {
    const { journal, documents, save, remove, setNow } = setUp({
      [MOMENTS_HISTORY_DOCUMENT]: damaged,
      [TASKS_SOURCE]: [],
      [FOCUS_ACTIVE_SOURCE]: { id: "live" },
    });
    expect(journal.momentsHistory().revision).toBe(0);
    expect(journal.momentsLoadFailed).toBe(true);
    save(TASKS_SOURCE, [taskRecord({ id: "a" })]);
    expect(journal.sourceText(TASKS_SOURCE)).toBe(documents.text(TASKS_SOURCE));
    expect(journal.claimMilestone("tasks100")).toBe(false);

    setNow(NOW + 1000);
    remove(FOCUS_ACTIVE_SOURCE);
    remove(TASKS_SOURCE);
    expect(documents.text(FOCUS_ACTIVE_SOURCE)).toBeUndefined();
    expect(documents.text(MOMENTS_HISTORY_DOCUMENT)).toBe(damaged);
    expect(documents.writes).not.toContain(MOMENTS_HISTORY_DOCUMENT);
    expect(documents.writes).not.toContain(`-${MOMENTS_HISTORY_DOCUMENT}`);
    expect(journal.momentsLoadFailed).toBe(true);
    expect(journal.momentsHistory().startedAt).toBe(NOW + 1000);
  });
});

describe("answering for the sources", () => {
  it.each([
    ["a journal that reads", { schemaVersion: 1, revision: 3, startedAt: NOW, sources: {} }, true],
    ["no journal yet", undefined, false],
    ["a journal that does not read", "{", false],
  ])("%s: serves them only when it reads, and writes nothing to find out", (_name, stored, serves) => {
    const { journal, documents } = setUp({
      ...(stored !== undefined && { [MOMENTS_HISTORY_DOCUMENT]: stored }),
      [TASKS_SOURCE]: [taskRecord({ id: "a" })],
    });
    expect(journal.servesSources()).toBe(serves);
    expect(documents.writes).toEqual([]);
  });
});

describe("claiming a milestone", () => {
  it("records the first claim only and leaves the revision", () => {
    const { journal, setNow } = setUp();
    expect(journal.claimMilestone("habits7d")).toBe(true);
    setNow(NOW + 5000);
    expect(journal.claimMilestone("habits7d")).toBe(false);
    expect(journal.momentsHistory()).toMatchObject({ revision: 0, milestones: { habits7d: NOW } });
  });
});

describe("validateJournal", () => {
  it("keeps the readable entries of a tampered journal and drops the rest", () => {
    const read = validateJournal(
      {
        schemaVersion: 1,
        startedAt: 5,
        revision: -3,
        sources: { [TASKS_SOURCE]: "[]", bad: 7 },
        focus: [{ id: "s1", startedAt: 1, endedAt: 2 }, "junk"],
        taskEvents: [{ id: "e", taskID: "a", date: 3, kind: "complete" }, { id: "f", taskID: "a", date: 3, kind: "other" }],
        habitDays: [{ dayKey: "2026-03-10", timeZoneIdentifier: "UTC", observedAt: 4, values: [{ id: "h", count: 1 }, 8] }, {}],
        milestones: { focus10h: 9, tasks100: "soon" },
        appliedFocusSessions: ["s1", 4],
      },
      10,
      () => "new",
    );
    expect(read).toMatchObject({
      revision: 0,
      sources: { [TASKS_SOURCE]: "[]" },
      taskEvents: [{ id: "e", baseline: false }],
      milestones: { focus10h: 9 },
      appliedFocusSessions: ["s1"],
    });
    expect(read?.focus.map((s) => s.id)).toEqual(["s1"]);
    expect(read?.habitDays[0].values).toEqual([{ id: "h", title: "", count: 1, target: 1, enabled: true, unit: "checkIn" }]);
    expect(read?.habitDays).toHaveLength(1);
  });
});

describe("a journal an older version wrote", () => {
  it("writes its older records as they were read until they change, but one whose reading makes an id or a time as this version's", () => {
    const session = (id: string) => focusSession({ id, startedAt: local(2026, 3, 1, 9), endedAt: local(2026, 3, 1, 10) });
    const { observedUntil: _observed, ...withoutObservation } = session("s1");
    const older = [
      { ...withoutObservation, kind: "pomodoro" }, // read as "focus", with its observation time
      { ...session("s2"), kind: "pomodoro", id: "" }, // read with an id made at the reading
      { ...session("s3"), kind: "pomodoro", startedAt: "soon" }, // read with the time of the reading
      session("s4"), // already this version's
    ];
    const stored = { schemaVersion: 1, revision: 3, startedAt: NOW, sources: {}, focus: older, taskEvents: [], habitDays: [], milestones: {}, appliedFocusSessions: [] };
    const { journal, documents } = setUp({ [MOMENTS_HISTORY_DOCUMENT]: stored });
    expect(journal.focusSessions().map((s) => s.kind)).toEqual(["focus", "focus", "focus", "focus"]);
    expect(journal.claimMilestone("focus10h")).toBe(true);
    const written = documents.text(MOMENTS_HISTORY_DOCUMENT) ?? "";
    const focus = written.slice(written.indexOf('"focus":[') + 9);
    expect(focus.startsWith(`${JSON.stringify(older[0])},`)).toBe(true);
    const read = journal.focusSessions();
    expect(focus).toContain(`,${JSON.stringify(read[1])},${JSON.stringify(read[2])},${JSON.stringify(read[3])}]`);
  });
});

describe("a journal whose document is still to be read", () => {
  // The start reads the journal only once the frame is drawn: used before, it would be built
  // anew from no sources and written over the one on disk.
  it.each<[string, (journal: MomentsJournal) => unknown]>([
    ["a source's read", (journal) => journal.sourceText(TASKS_SOURCE)],
    ["a source's save", (journal) => journal.beforeSave(TASKS_SOURCE, "[]")],
    ["a source's removal", (journal) => journal.beforeRemove(HABITS_SOURCE)],
    ["a milestone", (journal) => journal.claimMilestone("tasks100")],
    ["the statistics' read", (journal) => journal.momentsHistory()],
  ])("refuses %s and writes nothing", (_case, use) => {
    const documents = new FakeDocuments({ [TASKS_SOURCE]: [] });
    let unread = true;
    const reading = Object.assign(documents, { awaitsRead: (key: string) => unread && key === MOMENTS_HISTORY_DOCUMENT });
    const journal = new MomentsJournal(reading, { now: () => NOW });
    expect(() => use(journal)).toThrow(/before its document is read/);
    expect(documents.writes).toEqual([]);
    unread = false;
    use(journal);
    expect(documents.writes).toContain(MOMENTS_HISTORY_DOCUMENT);
  });
});
