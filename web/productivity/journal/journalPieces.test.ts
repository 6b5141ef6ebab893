import { native } from "../../test/desktop";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { KvDocumentClient, rewriteStepSize } from "../../core/documents";
import { PieceText } from "../../core/pieceText";
import { applyTextEdits, type TextEdit } from "../../core/textEdits";
import { StoreDisk } from "../../test/storeDisk";
import { createTaskStore, TASKS_DOCUMENT } from "../tasks/testing";
import { readTaskText } from "../tasks/public";
import { JsonPieces } from "./jsonPieces";
import { MomentsJournal } from "./momentsJournal";
import { MOMENTS_HISTORY_DOCUMENT, validateJournal, type MomentsHistory } from "./momentsHistory";
import { focusSession, journalWith, local, taskRecord } from "./testJournal";

const NOW = local(2026, 3, 10, 15, 30);
const HABIT = "qorvex.native.habits.v1";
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

const TASKS = 10000;

// A list as an older version wrote it: its own order of the list and of each record's fields,
// no device titles, and indented.
function olderList(): string {
  const records = Array.from({ length: TASKS }, (_, i) => {
    const record = taskRecord({ id: `t${i}`, title: `Task ${i} "quoted"`, plannedDate: local(2026, 3, 1 + ((i * 7) % 20)) });
    return Object.fromEntries(Object.entries(record).reverse());
  });
  return JSON.stringify(records, null, 1);
}

// An older version's list on disk, and the journal's copy of it.
function seedOlderList(): string {
  const older = olderList();
  disk.set(TASKS_DOCUMENT, older);
  disk.set(MOMENTS_HISTORY_DOCUMENT, JSON.stringify(journalWith(NOW, { sources: { [TASKS_DOCUMENT]: older } })));
  return older;
}

const ids = (text: string) => (JSON.parse(text) as Array<{ id: string }>).map((task) => task.id).sort();

describe("a list an older version wrote", () => {
  it(
    "is rewritten after the start in small patches that each leave the same list, journal first, and its first change is a few small edits",
    // Ten thousand tasks are read, rewritten and compared several times over.
    { timeout: 120_000 },
    async () => {
      const older = seedOlderList();
      const revision = (JSON.parse(disk.texts.get(MOMENTS_HISTORY_DOCUMENT) ?? "") as MomentsHistory).revision;

      const { documents, tasks } = await start();
      // The rewrite waits on the page's timers (its pauses) and on digests made outside them.
      for (let i = 0; i < 600 && disk.texts.get(TASKS_DOCUMENT) !== JSON.stringify(tasks.getState().tasks); i += 1) {
        await vi.advanceTimersByTimeAsync(100);
      }
      await documents.flush();

      // Nothing is sent whole, and no message is more than a small part of the list.
      expect(new Set(disk.sent())).toEqual(new Set(["kv_patch"]));
      for (const call of native.calls) expect(JSON.stringify(call.args).length).toBeLessThan(2 * rewriteStepSize(older.length));
      // The journal's copy is written before the source's, batch by batch.
      const keys = disk.sent(true);
      expect(keys.length).toBeGreaterThan(2);
      keys.forEach((key, i) => expect(key).toBe(`kv_patch ${i % 2 === 0 ? MOMENTS_HISTORY_DOCUMENT : TASKS_DOCUMENT}`));
      // A kill after any of them leaves the same list on disk.
      let text = older;
      for (const edits of disk.edits(TASKS_DOCUMENT)) {
        text = applyTextEdits(text, edits);
        expect(ids(text)).toEqual(ids(older));
      }
      expect(disk.texts.get(TASKS_DOCUMENT)).toBe(JSON.stringify(tasks.getState().tasks));
      const journal = JSON.parse(disk.texts.get(MOMENTS_HISTORY_DOCUMENT) ?? "") as MomentsHistory;
      expect(journal.sources[TASKS_DOCUMENT]).toBe(disk.texts.get(TASKS_DOCUMENT));
      expect(journal.revision).toBe(revision);

      native.calls.length = 0;
      tasks.completeTask({ id: "t700" });
      await vi.advanceTimersByTimeAsync(10);
      await documents.flush();
      expect(disk.sent(true).sort()).toEqual([`kv_patch ${MOMENTS_HISTORY_DOCUMENT}`, `kv_patch ${TASKS_DOCUMENT}`]);
      for (const key of [TASKS_DOCUMENT, MOMENTS_HISTORY_DOCUMENT]) {
        expect(JSON.stringify(disk.edits(key) as TextEdit[][]).length).toBeLessThan(3000);
        expect(disk.texts.get(key)).toBe(documents.text(key));
      }
    },
  );

  it(
    "makes each step from the last by its edits, reading neither the whole list nor the whole journal again",
    // Ten thousand tasks are read and rewritten.
    { timeout: 120_000 },
    async () => {
      seedOlderList();
      const wholeJournal = vi.spyOn(JsonPieces.prototype, "text");
      let made = 0;
      const derived = PieceText.derived.bind(PieceText);
      vi.spyOn(PieceText, "derived").mockImplementation((make, derivation) => derived(() => ((made += 1), make()), derivation));
      const { documents, tasks } = await start();
      for (let i = 0; i < 600 && disk.texts.get(TASKS_DOCUMENT) !== JSON.stringify(tasks.getState().tasks); i += 1) {
        await vi.advanceTimersByTimeAsync(100);
      }
      await documents.flush();
      // The journal's whole text is made once, when it is first held in pieces, and no step's
      // pieces are made but the last step's two texts, once the steps are over.
      expect(wholeJournal.mock.calls.length).toBeLessThan(3);
      expect(made).toBeLessThanOrEqual(2);
      expect(disk.edits(TASKS_DOCUMENT).length).toBeGreaterThan(4);
      expect(disk.texts.get(TASKS_DOCUMENT)).toBe(JSON.stringify(tasks.getState().tasks));
      expect(disk.texts.get(MOMENTS_HISTORY_DOCUMENT)).toBe(documents.text(MOMENTS_HISTORY_DOCUMENT));
    },
  );

  it(
    "writes a change made while it is rewritten at once, into the step on disk, and goes on from there",
    // Ten thousand tasks are read and rewritten, and each text on disk read again.
    { timeout: 180_000 },
    async () => {
      const older = seedOlderList();
      const journalText = disk.texts.get(MOMENTS_HISTORY_DOCUMENT) ?? "";
      disk.takeTime(20);
      const { documents, tasks } = await start();
      // The task is completed as the rewrite's second step is put.
      let steps = 0;
      const put = documents.put.bind(documents);
      vi.spyOn(documents, "put").mockImplementation((key, text) => {
        put(key, text);
        if (key === TASKS_DOCUMENT && ++steps === 2) tasks.completeTask({ id: "t700" });
      });
      for (let i = 0; i < 600 && tasks.getState().snapshot.byId.get("t700")?.isCompleted !== true; i += 1) await vi.advanceTimersByTimeAsync(100);
      const completed = JSON.stringify(tasks.getState().tasks);
      for (let i = 0; i < 600 && disk.texts.get(TASKS_DOCUMENT) !== completed; i += 1) await vi.advanceTimersByTimeAsync(100);
      await documents.flush();

      expect(disk.texts.get(TASKS_DOCUMENT)).toBe(completed);
      expect(new Set(disk.sent())).toEqual(new Set(["kv_patch"]));
      // The writes again, in order: each text of the list on disk is one the journal on disk
      // already holds, and reads as the list; the completion is on disk from the write after
      // the change (or the one it replaced, not yet begun) on, long before the rewrite's end.
      const onDisk = { [TASKS_DOCUMENT]: older, [MOMENTS_HISTORY_DOCUMENT]: journalText };
      const done: Array<boolean | undefined> = [];
      for (const { args } of native.calls.filter((call) => call.command === "kv_patch")) {
        const key = args.key as keyof typeof onDisk;
        onDisk[key] = applyTextEdits(onDisk[key], args.edits as TextEdit[]);
        if (key !== TASKS_DOCUMENT) continue;
        expect((JSON.parse(onDisk[MOMENTS_HISTORY_DOCUMENT]) as MomentsHistory).sources[TASKS_DOCUMENT]).toBe(onDisk[key]);
        const list = JSON.parse(onDisk[key]) as Array<{ id: string; isCompleted: boolean }>;
        expect(list.map((task) => task.id).sort()).toEqual(ids(older));
        done.push(list.find((task) => task.id === "t700")?.isCompleted);
      }
      const first = done.indexOf(true);
      expect(first).toBeGreaterThan(0);
      expect(first).toBeLessThanOrEqual(2);
      expect(done.length - first).toBeGreaterThan(10);
      expect(done.slice(first).every(Boolean)).toBe(true);
      for (const call of native.calls) expect(JSON.stringify(call.args).length).toBeLessThan(3 * rewriteStepSize(older.length));
      const journal = JSON.parse(disk.texts.get(MOMENTS_HISTORY_DOCUMENT) ?? "") as MomentsHistory;
      expect(journal.sources[TASKS_DOCUMENT]).toBe(completed);
      expect(journal.taskEvents.map((event) => event.taskID)).toEqual(["t700"]);
      expect(disk.texts.get(MOMENTS_HISTORY_DOCUMENT)).toBe(documents.text(MOMENTS_HISTORY_DOCUMENT));
    },
  );

  it(
    "holds no more once rewritten than a start of the same documents in this version's form",
    // Ten thousand tasks are read and rewritten, then read again, with full collections between.
    { timeout: 180_000 },
    async () => {
      const olderLength = seedOlderList().length;
      forgetRememberedLists();
      let started: Awaited<ReturnType<typeof start>> | null = await start();
      for (let i = 0; i < 600 && disk.texts.get(TASKS_DOCUMENT) !== JSON.stringify(started.tasks.getState().tasks); i += 1) {
        await vi.advanceTimersByTimeAsync(100);
      }
      await started.documents.flush();
      await vi.advanceTimersByTimeAsync(5000);
      const rewritten = heldBytes();

      // The same documents, now on disk in this version's form, started in its place.
      started = null;
      forgetRememberedLists();
      started = await start();
      for (let i = 0; i < 600 && !heldInPieces(started.documents); i += 1) await vi.advanceTimersByTimeAsync(100);
      await vi.advanceTimersByTimeAsync(5000);
      expect(heldInPieces(started.documents)).toBe(true);
      const own = heldBytes();
      // The older text alone is some megabytes; what the two starts hold differs by a fraction of it.
      expect(rewritten - own, `${rewritten} bytes held after the rewrite, ${own} in this version's form`).toBeLessThan(olderLength / 4);
    },
  );
});

// The lists remembered with their texts (see readTaskText) are let go: an earlier start's would
// count as held by the next.
function forgetRememberedLists(): void {
  for (const text of ["[]", "[ ]", "[  ]"]) readTaskText(text, { now: NOW, newId: () => "forgotten" });
}

// What the page's side of the test holds after a full collection, in bytes: the texts on disk
// and the calls made so far are the program's side, left out.
function heldBytes(): number {
  native.calls.length = 0;
  const parked = [...disk.texts].map(([key, text]) => [key, Buffer.from(text, "utf8")] as const);
  disk.texts.clear();
  setFlagsFromString("--expose-gc");
  (runInNewContext("gc") as () => void)();
  const used = process.memoryUsage().heapUsed;
  for (const [key, bytes] of parked) disk.texts.set(key, bytes.toString("utf8"));
  return used;
}

const heldInPieces = (documents: KvDocumentClient) =>
  [TASKS_DOCUMENT, MOMENTS_HISTORY_DOCUMENT].every((key) => documents.stored(key) instanceof PieceText);

// A year of focus sessions as an older version wrote them: a kind this version reads as "focus",
// and no observation time.
function olderSessions(): Record<string, unknown>[] {
  return Array.from({ length: 1460 }, (_, i) => {
    const startedAt = local(2025, 3, 10) + i * 6 * 3600000;
    const { observedUntil: _observed, ...session } = focusSession({ id: `f${i}`, startedAt, endedAt: startedAt + 1500000 });
    return { ...session, kind: "pomodoro" };
  });
}

describe("a journal an older version wrote", () => {
  it.each([
    { name: "", saveFirst: false },
    { name: ", a source saved before the list is held in pieces", saveFirst: true },
  ])(
    "keeps its records as they were read, so nothing is sent whole and every write reads as the same journal$name",
    // Ten thousand tasks and a year of sessions are read, rewritten and read again after each write.
    { timeout: 180_000 },
    async ({ saveFirst }) => {
      const older = olderList();
      disk.set(TASKS_DOCUMENT, older);
      const stored = JSON.stringify(journalWith(NOW, { sources: { [TASKS_DOCUMENT]: older }, focus: olderSessions() as never }));
      disk.set(MOMENTS_HISTORY_DOCUMENT, stored);
      const read = (text: string) => {
        const journal = validateJournal(JSON.parse(text), NOW, () => "new") as MomentsHistory;
        return { focus: journal.focus, habit: journal.sources[HABIT] };
      };
      const before = read(stored);
      expect(before.focus[0].kind).toBe("focus");

      const { documents, tasks } = await start();
      // A small source saved at the start (the day's habit counts, say), before the task list
      // is held in pieces.
      if (saveFirst) documents.saveText(HABIT, "{}");
      for (let i = 0; i < 900 && disk.texts.get(TASKS_DOCUMENT) !== JSON.stringify(tasks.getState().tasks); i += 1) {
        await vi.advanceTimersByTimeAsync(100);
      }
      await documents.flush();

      // Only the short source is sent whole.
      expect(disk.sent(true).filter((sent) => sent.startsWith("kv_set"))).toEqual(saveFirst ? [`kv_set ${HABIT}`] : []);
      for (const call of native.calls) expect(JSON.stringify(call.args).length).toBeLessThan(2 * rewriteStepSize(older.length));
      // A kill after any write leaves the same sessions on disk.
      let text = stored;
      for (const [n, edits] of disk.edits(MOMENTS_HISTORY_DOCUMENT).entries()) {
        text = applyTextEdits(text, edits);
        if (n % 8 === 0) expect(read(text)).toEqual({ ...before, habit: saveFirst ? "{}" : undefined });
      }
      const journal = disk.texts.get(MOMENTS_HISTORY_DOCUMENT) ?? "";
      expect(journal).toBe(documents.text(MOMENTS_HISTORY_DOCUMENT));
      expect(JSON.parse(journal)).toMatchObject({ focus: olderSessions() });

      native.calls.length = 0;
      tasks.completeTask({ id: "t700" });
      await vi.advanceTimersByTimeAsync(10);
      await documents.flush();
      expect(disk.sent(true).sort()).toEqual([`kv_patch ${MOMENTS_HISTORY_DOCUMENT}`, `kv_patch ${TASKS_DOCUMENT}`]);
      for (const key of [TASKS_DOCUMENT, MOMENTS_HISTORY_DOCUMENT]) expect(JSON.stringify(disk.edits(key)).length).toBeLessThan(3000);
    },
  );
});

describe("a change after the start", () => {
  it.each([
    { name: "a list in the program's own form", older: false },
    { name: "a list an older version wrote, once rewritten", older: true },
  ])(
    "makes the journal's text from the stored one by its edits, neither writing nor reading it whole ($name)",
    // Ten thousand tasks are read, held in pieces (and rewritten) and changed three times.
    { timeout: 120_000 },
    async ({ older }) => {
      const list = olderList();
      const own = JSON.stringify((JSON.parse(list) as Record<string, unknown>[]).map((task) => Object.fromEntries(Object.entries(task).reverse())));
      const text = older ? list : own;
      disk.set(TASKS_DOCUMENT, text);
      disk.set(MOMENTS_HISTORY_DOCUMENT, JSON.stringify(journalWith(NOW, { sources: { [TASKS_DOCUMENT]: text } })));
      const { documents, tasks } = await start();
      for (let i = 0; i < 600 && !(documents.stored(MOMENTS_HISTORY_DOCUMENT) instanceof PieceText && disk.texts.get(TASKS_DOCUMENT) === JSON.stringify(tasks.getState().tasks)); i += 1) {
        await vi.advanceTimersByTimeAsync(100);
      }
      await documents.flush();
      expect(documents.stored(MOMENTS_HISTORY_DOCUMENT)).toBeInstanceOf(PieceText);

      const whole = vi.spyOn(JsonPieces.prototype, "text");
      const join = vi.spyOn(PieceText.prototype, "toString");
      let made = 0;
      const derived = PieceText.derived.bind(PieceText);
      vi.spyOn(PieceText, "derived").mockImplementation((make, derivation) => derived(() => ((made += 1), make()), derivation));
      native.calls.length = 0;
      for (const id of ["t700", "t9000", "t3"]) {
        tasks.completeTask({ id });
        await vi.advanceTimersByTimeAsync(10);
      }
      await documents.flush();
      expect(whole).not.toHaveBeenCalled();
      expect(join).not.toHaveBeenCalled();
      expect(made).toBe(0);
      vi.restoreAllMocks();

      for (const key of [TASKS_DOCUMENT, MOMENTS_HISTORY_DOCUMENT]) {
        expect(new Set(disk.sent(true).filter((sent) => sent.endsWith(key)))).toEqual(new Set([`kv_patch ${key}`]));
        expect(disk.texts.get(key)).toBe(documents.text(key));
      }
      const journal = JSON.parse(disk.texts.get(MOMENTS_HISTORY_DOCUMENT) ?? "") as MomentsHistory;
      expect(journal.sources[TASKS_DOCUMENT]).toBe(disk.texts.get(TASKS_DOCUMENT));
      expect(journal.taskEvents.map((event) => event.taskID)).toEqual(["t700", "t9000", "t3"]);
    },
  );
});
