import { native } from "../../test/desktop";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import { PieceText } from "../../core/pieceText";
import { StoreDisk } from "../../test/storeDisk";
import { createTaskStore, TASKS_DOCUMENT } from "../tasks/testing";
import { MomentsJournal } from "./momentsJournal";
import { MOMENTS_HISTORY_DOCUMENT, type MomentsHistory } from "./momentsHistory";
import { local, taskRecord } from "./testJournal";

const NOW = local(2026, 3, 10, 15, 30);
let disk: StoreDisk;

beforeEach(() => {
  vi.useFakeTimers();
  native.reset();
  disk = new StoreDisk(native);
});

afterEach(() => {
  vi.useRealTimers();
});

// The main window started over what is on disk: documents, journal and tasks, as the start wires them.
async function start() {
  native.answerOnce("kv_load_all", Object.fromEntries(disk.texts));
  const documents = new KvDocumentClient({ sleep: async () => undefined });
  await documents.init();
  const journal = new MomentsJournal(documents, { now: () => NOW, newId: () => crypto.randomUUID() });
  documents.attachJournal(journal);
  const tasks = createTaskStore({ documents, now: () => NOW });
  tasks.link({ journal });
  tasks.init();
  return { documents, tasks, journal };
}

const titles = ["O‘qish 📚", "читать \"книгу\"", "Report \\ draft"];

describe("a year of tasks in the journal", () => {
  let yearOfTasks: string;
  beforeAll(() => {
    yearOfTasks = JSON.stringify(Array.from({ length: 1200 }, (_, i) => taskRecord({ id: `t${i}`, title: titles[i % 3] })));
  }, 60_000);

  // Two starts over a year of tasks, each loading, folding and writing it and its journal copy:
  // a second alone, many on a busy machine.
  it("holds the tasks and the journal in pieces after the start, and writes a completion as a few small edits", { timeout: 120_000 }, async () => {
    disk.set(TASKS_DOCUMENT, yearOfTasks);
    // A first start writes both documents in the program's own order, as after any change.
    const first = await start();
    first.tasks.completeTask({ id: "t1" });
    await vi.advanceTimersByTimeAsync(5000);
    await first.documents.flush();

    const { documents, tasks } = await start();
    expect(documents.stored(TASKS_DOCUMENT)).toBeTypeOf("string");
    await vi.advanceTimersByTimeAsync(5000);
    expect(documents.stored(TASKS_DOCUMENT)).toBeInstanceOf(PieceText);
    expect(documents.stored(MOMENTS_HISTORY_DOCUMENT)).toBeInstanceOf(PieceText);

    native.calls.length = 0;
    const join = vi.spyOn(PieceText.prototype, "toString");
    tasks.completeTask({ id: "t700" });
    await vi.advanceTimersByTimeAsync(10);
    await documents.flush();
    expect(join).not.toHaveBeenCalled();
    join.mockRestore();

    expect(disk.sent(true).sort()).toEqual([`kv_patch ${MOMENTS_HISTORY_DOCUMENT}`, `kv_patch ${TASKS_DOCUMENT}`]);
    for (const key of [TASKS_DOCUMENT, MOMENTS_HISTORY_DOCUMENT]) {
      expect(JSON.stringify(disk.edits(key)).length).toBeLessThan(3000);
      expect(disk.texts.get(key)).toBe(documents.text(key));
    }
    expect(disk.texts.get(TASKS_DOCUMENT)).toBe(JSON.stringify(tasks.getState().tasks));
    const journal = JSON.parse(disk.texts.get(MOMENTS_HISTORY_DOCUMENT) ?? "") as MomentsHistory;
    expect(journal.sources[TASKS_DOCUMENT]).toBe(disk.texts.get(TASKS_DOCUMENT));
    expect(journal.taskEvents.map((event) => event.taskID)).toEqual(["t1", "t700"]);
  });
});
