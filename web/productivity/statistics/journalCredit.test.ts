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
  // A damaged journal is dropped at start when the timer clears the empty active session,
  // and the next read builds a new one.
  it.each([
    ["no journal yet", {}],
    ["a damaged journal", { [MOMENTS_HISTORY_DOCUMENT]: "{" }],
  ])("does not credit a session again to its task with %s", async (_name, journalDocument) => {
    const { tasks, journal } = await start({
      [TASKS_DOCUMENT]: [taskRecord(credited)],
      [FOCUS_HISTORY_DOCUMENT]: [session],
      ...journalDocument,
    });
    expect(tasks.getState().tasks[0]).toMatchObject({ focusedSeconds: 1500, focusSessionCount: 1 });
    tasks.recordCompletedFocus(session, 1500);
    expect(tasks.getState().tasks[0]).toMatchObject({ focusedSeconds: 1500, focusSessionCount: 1 });
    expect(journal.momentsLoadFailed).toBe(false);
    expect(journal.momentsHistory().appliedFocusSessions).toEqual(["s1"]);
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
