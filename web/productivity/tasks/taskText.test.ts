import { describe, expect, it, vi } from "vitest";
import { listRecords } from "../../core/listRecords";
import { jsonStringBody, type PieceText } from "../../core/pieceText";
import { applyTextEdits, editsSize, pieceEdits, textEdits } from "../../core/textEdits";
import { readTaskText, rewriteFrom, rewriteSteps, taskDocumentText, taskTextFor } from "./taskText";
import type { Task } from "./task";
import { makeTask } from "./testTasks";

const context = { now: 0, newId: () => "new-id" };
const tasks = [
  makeTask({ id: "a", title: "O‘qish — читать 📚", plannedDate: 5, tag: "Deep Work" }),
  makeTask({ id: "b", title: 'quote " and \\ backslash', isCompleted: true, status: "completed", completedAt: 9 }),
  makeTask({ id: "c", title: "\u2028 line separator", subtasks: [{ id: "s", title: "x", isCompleted: false }] }),
];

describe("the tasks document's text", () => {
  it("is the list's JSON, also after a task changes", () => {
    expect(String(taskDocumentText(tasks))).toBe(JSON.stringify(tasks));
    const changed = [tasks[0], { ...tasks[1], title: "new" }, tasks[2]];
    expect(String(taskDocumentText(changed))).toBe(JSON.stringify(changed));
    expect(String(taskDocumentText([]))).toBe("[]");
    expect(String(taskDocumentText([tasks[2]]))).toBe(JSON.stringify([tasks[2]]));
  });

  it("changes only the changed task's piece, so the edit to write is that task alone", () => {
    const before = taskDocumentText(tasks);
    const changed = { ...tasks[1], title: "new" };
    const after = taskDocumentText([tasks[0], changed, tasks[2]]);
    expect(after.pieces.filter((piece, i) => piece !== before.pieces[i]).map(String)).toEqual([`,${JSON.stringify(changed)}`]);
    const at = before.pieces.slice(0, 2).join("").length;
    expect(pieceEdits(before, after)).toEqual([[at, JSON.stringify(tasks[1]).length + 1, `,${JSON.stringify(changed)}`]]);
  });

  it.each([
    ["a task changed in the middle", (list: Task[]) => list.map((t, i) => (i === 40 ? { ...t, title: "new" } : t))],
    ["a task deleted in the middle", (list: Task[]) => list.filter((_, i) => i !== 40)],
    ["a task added at the end", (list: Task[]) => [...list, makeTask({ id: "z", title: "z" })]],
    ["the last task deleted", (list: Task[]) => list.slice(0, -1)],
    ["the first task changed", (list: Task[]) => [{ ...list[0], title: "new" }, ...list.slice(1)]],
    ["the first task deleted", (list: Task[]) => list.slice(1)],
    ["a task added at the start", (list: Task[]) => [makeTask({ id: "z", title: "z" }), ...list]],
    ["every task deleted", () => []],
  ])("is made from the text before the change by the changed tasks alone (%s)", (_name, change) => {
    const list = Array.from({ length: 2000 }, (_, i) => makeTask({ id: `t${i}`, title: `Task ${i}` }));
    const before = taskDocumentText(list);
    const next = change(list);
    const looked = vi.spyOn(WeakMap.prototype, "get");
    const text = taskDocumentText(next, before);
    const looks = looked.mock.calls.length;
    looked.mockRestore();
    expect(String(text)).toBe(JSON.stringify(next));
    // Only a change after the first task is made so; the others look at every task.
    if (next.length > 0 && next[0] === list[0]) expect(looks).toBeLessThan(10);
  });

  it("holds no text of its tasks, only the tasks, and the same task gives the same piece", () => {
    const text = taskDocumentText(tasks);
    expect(text.pieces.filter((piece) => typeof piece === "string")).toEqual(["[", "]"]);
    expect(taskDocumentText(tasks).pieces).toEqual(text.pieces);
    expect(taskDocumentText(tasks).pieces.every((piece, i) => piece === text.pieces[i])).toBe(true);
    expect(text.length).toBe(JSON.stringify(tasks).length);
  });

  it("reads as the list it was made from, without reading the text again", () => {
    const text = taskDocumentText(tasks);
    const parse = vi.spyOn(JSON, "parse");
    expect(readTaskText(text, context)).toBe(tasks);
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
  });

  it("lets a text read from disk go once the same list is held in pieces", () => {
    const loaded = JSON.stringify(tasks);
    const read = readTaskText(loaded, context);
    const pieces = taskDocumentText(read ?? []);
    const parse = vi.spyOn(JSON, "parse");
    expect(readTaskText(pieces, context)).toBe(read);
    expect(parse).not.toHaveBeenCalled();
    readTaskText(loaded, context);
    expect(parse).toHaveBeenCalledOnce();
    parse.mockRestore();
  });

  it("finds each save's previous text without reading it, also after an older text was read again", () => {
    const loaded = JSON.stringify(tasks);
    const read = readTaskText(loaded, context) ?? [];
    taskDocumentText(read);
    const changed = (title: string) => read.map((task, i) => (i === 0 ? { ...task, title } : task));
    // The first save's previous text is the one from disk the journal still holds (its pieces
    // did not give it): read once more.
    let previous = taskDocumentText(changed("1"));
    expect(readTaskText(`${loaded} `.trim(), context)).not.toBeNull();
    const parse = vi.spyOn(JSON, "parse");
    for (const title of ["2", "3", "4"]) {
      const next = taskDocumentText(changed(title));
      expect(readTaskText(previous, context)?.[0].title).toBe(String(Number(title) - 1));
      previous = next;
    }
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
  });

  it.each([
    ["a list it did not make", JSON.stringify([{ id: "z", title: "Z" }]), ["z"]],
    ["no list", '{"id":"z"}', null],
    ["broken text", '[{"id":', null],
    ["no text", undefined, null],
  ])("reads %s", (_, text, ids) => {
    expect(readTaskText(text, context)?.map((task) => task.id) ?? null).toEqual(ids);
  });
});

describe("the rewrite of a list an older version wrote", () => {
  // Older lists as the program may find them: the list in another order, each record's fields
  // in another order, written compact or indented.
  // Titles with what a JSON string escapes, and characters of two halves.
  const marks = ["", ' "quoted"', " back\\slash", " 📚", " \u2028", " tab\t"];
  const many = Array.from({ length: 400 }, (_, i) => makeTask({ id: `t${i}`, title: `Task ${i}${marks[i % marks.length]}`, plannedDate: (i * 7) % 13 }));
  const cases = [
    { name: "reversed, fields reversed", older: (list: Task[]) => JSON.stringify([...list].reverse().map(reversedFields)) },
    { name: "reversed, indented", older: (list: Task[]) => JSON.stringify([...list].reverse().map(reversedFields), null, 1) },
    { name: "every other task first", older: (list: Task[]) => JSON.stringify([...list.filter((_, i) => i % 2 === 1), ...list.filter((_, i) => i % 2 === 0)].map(reversedFields)) },
  ];
  // Each of some thirty steps is compared whole with the one before, in the list and in a JSON string.
  it.each(cases)("takes each step from the one before by edits about one batch long, every step the same list ($name)", { timeout: 60_000 }, async ({ older }) => {
    const text = older(many);
    const records = await listRecords(text);
    if (records === null) throw new Error("not a list");
    const read = records.map(([start, end]) => makeTask(JSON.parse(text.slice(start, end)) as Record<string, unknown>));
    const byId = new Map(read.map((task) => [task.id, task]));
    const sorted = many.map((task) => byId.get(task.id) as Task);
    const slice = 4000;
    const rewrite = await rewriteSteps(text, records, read, sorted, slice);
    if (rewrite === null) throw new Error("no rewrite");
    expect(String(rewrite.from)).toBe(text);
    let before = rewrite.from;
    let onDisk = text;
    let inJournal = jsonStringBody(text);
    for (const step of rewrite.steps) {
      const derived = step.derivedFrom(before);
      expect(derived, "the step is sent as its own edits").not.toBeNull();
      const { edits, inString } = derived ?? { edits: [] };
      expect(editsSize(edits)).toBeLessThan(2 * slice);
      expect(pieceEdits(before, step, text.length / 4), "the step's pieces give it as edits too").not.toBeNull();
      onDisk = applyTextEdits(onDisk, edits);
      inJournal = applyTextEdits(inJournal, inString ?? []);
      expect(onDisk).toBe(String(step));
      expect(step.length).toBe(onDisk.length);
      expect(inJournal, "the same edits inside a JSON string").toBe(jsonStringBody(onDisk));
      expect((JSON.parse(onDisk) as Task[]).map((task) => task.id).sort()).toEqual(many.map((task) => task.id).sort());
      before = step;
    }
    expect(onDisk).toBe(JSON.stringify(sorted));
  });
});

describe("a change made in the middle of a rewrite", () => {
  const many = Array.from({ length: 120 }, (_, i) => makeTask({ id: `t${i}`, title: `Task ${i} "q" 📚`, plannedDate: (i * 7) % 13 }));
  // The list after a change, in task order: each change of a task is a new task object.
  const changes: Array<{ name: string; change: (list: Task[]) => Task[] }> = [
    { name: "a task completed", change: (list) => list.map((task) => (task.id === "t5" ? { ...task, isCompleted: true, completedAt: 1 } : task)) },
    { name: "the first task in the text retitled", change: (list) => list.map((task) => (task.id === "t119" ? { ...task, title: "yangi" } : task)) },
    { name: "the first task in the text taken out", change: (list) => list.filter((task) => task.id !== "t119") },
    { name: "a task taken out", change: (list) => list.filter((task) => task.id !== "t60") },
    { name: "a task added", change: (list) => [makeTask({ id: "new", title: "Yangi", plannedDate: 0 }), ...list] },
    { name: "a task moved to another day", change: (list) => [{ ...list[100], plannedDate: -1 }, ...list.filter((_, i) => i !== 100)] },
    { name: "every task taken out but one", change: (list) => list.slice(0, 1) },
  ];

  // A rewrite is cut short after `cut` steps, the change made into the step it stands at, and the
  // rest rewritten from there: each text reads as its list, is the one before with its edits,
  // and the last is the list's own text.
  it.each(changes.flatMap((change) => [0, 1, 3].map((cut) => ({ ...change, cut }))))("is written into the step, and the rewrite ends from it ($name, after $cut steps)", async ({ change, cut }) => {
    const text = JSON.stringify([...many].reverse().map(reversedFields), null, 1);
    const records = await listRecords(text);
    if (records === null) throw new Error("not a list");
    const read = records.map(([start, end]) => makeTask(JSON.parse(text.slice(start, end)) as Record<string, unknown>));
    const byId = new Map(read.map((task) => [task.id, task]));
    const sorted = many.map((task) => byId.get(task.id) as Task);
    const rewrite = await rewriteSteps(text, records, read, sorted, 2000);
    if (rewrite === null) throw new Error("no rewrite");
    let stored = rewrite.from;
    const steps = rewrite.steps[Symbol.iterator]();
    for (let i = 0; i < cut; i += 1) stored = steps.next().value as PieceText;
    const changed = change(sorted);
    const made = taskTextFor(stored, changed);
    const ids = (list: readonly Task[]) => list.map((task) => task.id).sort();
    expect(ids(JSON.parse(String(made)) as Task[])).toEqual(ids(changed));
    expect(readTaskText(made, context)).toBe(changed);
    // Written as the change's own edits, not as the rest of the rewrite (but when little is left).
    if (changed.length > 1) expect(editsSize(pieceEdits(stored, made) ?? [])).toBeLessThan(editsSize(textEdits(String(stored), JSON.stringify(changed))));

    const rest = await rewriteFrom(made);
    if (rest === null) throw new Error("no rest");
    expect(rest.from).toBe(made);
    let before = made;
    for (const step of rest.steps) {
      const derived = step.derivedFrom(before);
      const onDisk = applyTextEdits(String(before), derived?.edits ?? []);
      expect(onDisk).toBe(String(step));
      expect(applyTextEdits(jsonStringBody(String(before)), derived?.inString ?? [])).toBe(jsonStringBody(onDisk));
      expect(ids(JSON.parse(onDisk) as Task[])).toEqual(ids(changed));
      before = step;
    }
    expect(String(before)).toBe(JSON.stringify(changed));
    // The list's own text is no rewrite's step: a change of it is made as the list's text.
    expect(String(taskTextFor(before, changed))).toBe(JSON.stringify(changed));
  });
});

function reversedFields(task: Task): Record<string, unknown> {
  return Object.fromEntries(Object.entries(task).reverse());
}
