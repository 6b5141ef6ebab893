import { native } from "../../test/desktop";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import { createFocusTimer, FOCUS_HISTORY_DOCUMENT } from "../focus/testing";
import { focusTasks } from "../tasks/public";
import { createTaskStore, TASKS_DOCUMENT } from "../tasks/testing";
import { MomentsJournal } from "./momentsJournal";
import { MOMENTS_HISTORY_DOCUMENT } from "./momentsHistory";
import { focusSession, local, taskRecord } from "./testJournal";

const NOW = local(2026, 3, 10, 15, 30);

beforeEach(() => {
  native.reset();
});

// The start of the main window over stored documents: the client loads them, the journal is
// plugged in, the tasks load, and the focus timer credits what the journal holds.
async function start(stored: Record<string, unknown>) {
  native.answerOnce(
    "kv_load_all",
    Object.fromEntries(Object.entries(stored).map(([key, value]) => [key, typeof value === "string" ? value : JSON.stringify(value)])),
  );
  const documents = new KvDocumentClient({ sleep: async () => undefined });
  await documents.init();
  native.answer("kv_set", null).answer("kv_remove", null);
  const journal = new MomentsJournal(documents, { now: () => NOW });
  documents.attachJournal(journal);
  const tasks = createTaskStore({ documents, now: () => NOW });
  tasks.link({ journal });
  const timer = createFocusTimer({
    documents,
    notifier: { focusCompleted: vi.fn(async () => undefined) },
    chime: vi.fn(),
    now: () => NOW,
  });
  timer.link({ journal, tasks: focusTasks(tasks) });
  tasks.init();
  timer.init();
  timer.configure();
  await documents.flush();
  return { documents, tasks, journal };
}

const credited = { id: "a", title: "Report", focusedSeconds: 1500, focusSessionCount: 1 };
const session = focusSession({ id: "s1", taskID: "a", taskTitle: "Report", startedAt: local(2026, 3, 9, 9), endedAt: local(2026, 3, 9, 9, 25) });

describe("crediting focus sessions at start", () => {
  it("does not credit a session again to its task with no journal yet", async () => {
    const { tasks, journal } = await start({
      [TASKS_DOCUMENT]: [taskRecord(credited)],
      [FOCUS_HISTORY_DOCUMENT]: [session],
    });
    expect(tasks.getState().tasks[0]).toMatchObject({ focusedSeconds: 1500, focusSessionCount: 1 });
    tasks.recordCompletedFocus(session, 1500);
    expect(tasks.getState().tasks[0]).toMatchObject({ focusedSeconds: 1500, focusSessionCount: 1 });
    expect(journal.momentsLoadFailed).toBe(false);
    expect(journal.momentsHistory().appliedFocusSessions).toEqual(["s1"]);
  });

  // A damaged journal stays as it is; it lists no sessions, so the start credits none.
  it("does not credit a session again at start with a damaged journal, and leaves the journal", async () => {
    const { tasks, journal, documents } = await start({
      [TASKS_DOCUMENT]: [taskRecord(credited)],
      [FOCUS_HISTORY_DOCUMENT]: [session],
      [MOMENTS_HISTORY_DOCUMENT]: "{",
    });
    expect(tasks.getState().tasks[0]).toMatchObject({ focusedSeconds: 1500, focusSessionCount: 1 });
    expect(journal.momentsLoadFailed).toBe(true);
    expect(documents.text(MOMENTS_HISTORY_DOCUMENT)).toBe("{");
  });

  it("credits a session the journal has seen end but not credited", async () => {
    const { tasks } = await start({
      [TASKS_DOCUMENT]: [taskRecord(credited)],
      [FOCUS_HISTORY_DOCUMENT]: [session],
      [MOMENTS_HISTORY_DOCUMENT]: {
        schemaVersion: 1,
        startedAt: local(2026, 3, 1),
        revision: 4,
        sources: { [TASKS_DOCUMENT]: JSON.stringify([taskRecord(credited)]) },
        focus: [session],
        appliedFocusSessions: [],
      },
    });
    expect(tasks.getState().tasks[0]).toMatchObject({ focusedSeconds: 3000, focusSessionCount: 2 });
  });
});
