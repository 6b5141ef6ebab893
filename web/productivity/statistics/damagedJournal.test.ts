// A stored journal that does not read, through a start and a day of use with the real
// document client and focus timer: the journal's file is never written or removed, and the
// statistics built from it say that they are unavailable.
import { native } from "../../test/desktop";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import { createFocusTimer, FOCUS_ACTIVE_DOCUMENT } from "../focus/testing";
import { MOMENTS_HISTORY_DOCUMENT, MomentsJournal, taskRecord, TASKS_SOURCE } from "../journal/testing";
import { buildStatisticsSnapshot } from "./statisticsSnapshot";

const START = new Date(2026, 2, 10, 9, 0).getTime();
const damaged = JSON.stringify({ schemaVersion: 1, startedAt: 1, focus: [{ id: "kept" }] }).slice(0, 30);

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  native.reset();
});

afterEach(() => {
  vi.useRealTimers();
});

async function start(stored: Record<string, string>) {
  native.answerOnce("kv_load_all", stored);
  const documents = new KvDocumentClient({ sleep: async () => undefined });
  await documents.init();
  native.reset();
  native.answer("kv_set", null).answer("kv_remove", null);
  const journal = new MomentsJournal(documents);
  documents.attachJournal(journal);
  const timer = createFocusTimer({
    documents,
    notifier: { focusCompleted: async () => undefined },
    chime: () => undefined,
  });
  timer.link({ journal });
  timer.init();
  timer.configure();
  return { documents, journal, timer };
}

const journalWrites = () =>
  native.calls.filter((c) => (c.command === "kv_set" || c.command === "kv_remove") && c.args.key === MOMENTS_HISTORY_DOCUMENT);

describe("a stored journal that does not read", () => {
  it.each([
    ["without an active session", {}],
    ["with an active session left from before", { [FOCUS_ACTIVE_DOCUMENT]: JSON.stringify({ id: "old", completed: true }) }],
  ])("is left as it is by a start and a day of use (%s)", async (_case, extra) => {
    const { documents, journal, timer } = await start({ [MOMENTS_HISTORY_DOCUMENT]: damaged, ...extra });
    timer.start(null);
    await vi.advanceTimersByTimeAsync(1_500_000);
    timer.dismissCompletion();
    timer.start(null);
    await vi.advanceTimersByTimeAsync(60_000);
    timer.cancel();
    documents.save(TASKS_SOURCE, [taskRecord({ id: "a", isCompleted: true, completedAt: Date.now() })]);
    documents.remove(TASKS_SOURCE);
    await documents.flush();

    expect(journalWrites()).toEqual([]);
    expect(documents.text(MOMENTS_HISTORY_DOCUMENT)).toBe(damaged);
    expect(journal.momentsLoadFailed).toBe(true);
    const snapshot = buildStatisticsSnapshot(journal.momentsHistory(), "en", true, Date.now(), journal.momentsLoadFailed);
    expect(snapshot.metricValues.map((metric) => metric.coverage)).toEqual(Array(5).fill("UNAVAILABLE"));
  });

  it("is not touched when there is no active session to remove at start", async () => {
    await start({ [MOMENTS_HISTORY_DOCUMENT]: damaged });
    await vi.runOnlyPendingTimersAsync();
    expect(native.calls.filter((c) => c.command === "kv_set" || c.command === "kv_remove")).toEqual([]);
  });
});
