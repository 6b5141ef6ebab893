import { describe, expect, it, vi } from "vitest";
import { JsonPieces } from "./jsonPieces";
import { listPieces } from "../../test/listPieces";
import { applyTextEdits, pieceEdits } from "../../core/textEdits";

const tasks = Array.from({ length: 50 }, (_, i) => ({
  id: `t${i}`,
  title: `Vazifa ${i} — "o‘qish" \\ 📚 задача\u2028`,
  notes: `Kitobning ${i}-bobini o‘qib chiqish, "eslatma" bilan`,
}));
const long = "x\"y\n".repeat(2000);

// What the journal holds: plain fields, texts of other documents (as pieces, as one long string
// and as a short one), lists of records, and values JSON leaves out or writes its own way.
function journal(list: typeof tasks, revision: number) {
  return {
    schemaVersion: 1,
    revision,
    skipped: undefined,
    sources: { tasks: listPieces(list), focus: long, habits: '{"a":1}' },
    focus: [{ id: "f1", at: new Date(0) }, { id: "f2", lone: "\ud800" }, null, undefined, () => 1],
    empty: {},
    emptyList: [],
    nested: { deep: [1, "two", { three: [3] }] },
    texts: ["short", listPieces(list.slice(0, 2))],
  };
}

describe("a value's JSON text in pieces", () => {
  it("is exactly JSON.stringify's text", () => {
    const writer = new JsonPieces();
    for (const value of [journal(tasks, 1), [], {}, "text", 5, null, [undefined], { a: undefined }]) {
      expect(String(writer.text(value))).toBe(JSON.stringify(value));
    }
  });

  it("shares every piece with the text before but those of what changed", () => {
    const writer = new JsonPieces();
    const before = writer.text(journal(tasks, 1));
    const changed = tasks.map((task, i) => (i === 20 ? { ...task, title: "yangi" } : task));
    const after = writer.text(journal(changed, 2));
    expect(String(after)).toBe(JSON.stringify(journal(changed, 2)));
    const edits = pieceEdits(before, after) ?? [];
    expect(edits).toHaveLength(2);
    expect(edits.map(([, , insert]) => insert).join("")).not.toContain("Vazifa");
  });

  // Strings of megabytes (a source's text before it is held in pieces), with characters of two
  // halves where a part would end.
  it.each([
    { name: "plain", text: "a".repeat(300000) },
    { name: "pairs across every part's end", text: "📚".repeat(150000) },
    { name: "quotes and a pair at a part's end", text: '"'.repeat(65535) + "📚" + "\\".repeat(70000) },
  ])("writes a long string in parts of at most a fraction of it, each a whole character ($name)", ({ text }) => {
    const writer = new JsonPieces();
    const value = { sources: { tasks: text } };
    const made = writer.text(value);
    expect(String(made)).toBe(JSON.stringify(value));
    for (const piece of made.pieces) expect(piece.length).toBeLessThan(3 * 65536);
    // The same parts the next time, so the text is compared part by part.
    expect(pieceEdits(made, writer.text({ sources: { tasks: text } }))).toEqual([]);
  });

  it("keeps no escaped copy of a long text's pieces", () => {
    const writer = new JsonPieces();
    const text = writer.text({ sources: { tasks: listPieces(tasks) } });
    const held = text.pieces.filter((piece) => typeof piece === "string").reduce((sum, piece) => sum + piece.length, 0);
    expect(held).toBeLessThan(text.length / 5);
    expect(String(text)).toBe(JSON.stringify({ sources: { tasks: JSON.stringify(tasks) } }));
  });
});

// A journal-like value and the changes a journal makes: a source's text changed in one place,
// records added to the end or front of a list, taken out or replaced, members changed, added or
// taken out, texts turned to strings and back.
describe("a value's next text, made from the last by the edits of what changed", () => {
  const record = (id: string) => ({ id, title: `Vazifa ${id} — "o‘qish" 📚` });
  const base = () => ({
    schemaVersion: 1,
    revision: 1,
    sources: { tasks: listPieces(tasks), focus: long, habits: '{"a":1}' },
    focus: ["a", "b", "c", "d"].map(record),
    taskEvents: [] as object[],
    milestones: {} as Record<string, number>,
    applied: ["a", "b"],
  });
  type Value = ReturnType<typeof base>;
  const retitled = tasks.map((task, i) => (i === 7 || i === 40 ? { ...task, title: "yangi \"nom\"" } : task));
  const moved = [...tasks.slice(0, 3), tasks[30], ...tasks.slice(3, 30), ...tasks.slice(31)];
  const changes: Array<{ name: string; change: (value: Value) => Value }> = [
    { name: "nothing", change: (v) => ({ ...v }) },
    { name: "the revision", change: (v) => ({ ...v, revision: 1000 }) },
    { name: "a source's task retitled twice", change: (v) => ({ ...v, sources: { ...v.sources, tasks: listPieces(retitled) } }) },
    { name: "a source's task moved", change: (v) => ({ ...v, sources: { ...v.sources, tasks: listPieces(moved) } }) },
    { name: "a source's first task gone", change: (v) => ({ ...v, sources: { ...v.sources, tasks: listPieces(tasks.slice(1)) } }) },
    { name: "a source's text emptied", change: (v) => ({ ...v, sources: { ...v.sources, tasks: listPieces([]) } }) },
    { name: "a source as a string", change: (v) => ({ ...v, sources: { ...v.sources, tasks: JSON.stringify(tasks) as never } }) },
    { name: "a short source changed", change: (v) => ({ ...v, sources: { ...v.sources, habits: '{"a":"2"}' } }) },
    { name: "a source taken out", change: (v) => ({ ...v, sources: { tasks: v.sources.tasks, focus: v.sources.focus } as Value["sources"] }) },
    { name: "a source added at the end", change: (v) => ({ ...v, sources: { ...v.sources, active: '{"s":1}' } }) },
    { name: "a source added at the front", change: (v) => ({ ...v, sources: { active: '{"s":1}', ...v.sources } }) },
    { name: "the first source taken out", change: (v) => ({ ...v, sources: { focus: v.sources.focus, habits: v.sources.habits } as Value["sources"] }) },
    { name: "a middle source taken out", change: (v) => ({ ...v, sources: { tasks: v.sources.tasks, habits: v.sources.habits } as Value["sources"] }) },
    { name: "a middle source replaced by another", change: (v) => ({ ...v, sources: { tasks: v.sources.tasks, active: "{}", habits: v.sources.habits } as unknown as Value["sources"] }) },
    { name: "the sources' order changed", change: (v) => ({ ...v, sources: { habits: v.sources.habits, focus: v.sources.focus, tasks: v.sources.tasks } }) },
    { name: "every source taken out", change: (v) => ({ ...v, sources: {} as Value["sources"] }) },
    { name: "a record added to an empty list", change: (v) => ({ ...v, taskEvents: [record("e1")] }) },
    { name: "a record added at the end", change: (v) => ({ ...v, focus: [...v.focus, record("z")] }) },
    { name: "a record added at the front", change: (v) => ({ ...v, focus: [record("z"), ...v.focus] }) },
    { name: "the first record taken out", change: (v) => ({ ...v, focus: v.focus.slice(1) }) },
    { name: "the last record taken out", change: (v) => ({ ...v, focus: v.focus.slice(0, -1) }) },
    { name: "a middle record replaced", change: (v) => ({ ...v, focus: v.focus.map((r, i) => (i === 2 ? record("q") : r)) }) },
    { name: "two records apart replaced", change: (v) => ({ ...v, focus: v.focus.map((r, i) => (i % 3 === 0 ? record(`n${i}`) : r)) }) },
    { name: "every record taken out", change: (v) => ({ ...v, focus: [] }) },
    { name: "the same records in a new list", change: (v) => ({ ...v, focus: [...v.focus], applied: [...v.applied] }) },
    { name: "an id added", change: (v) => ({ ...v, applied: [...v.applied, "c"] }) },
    { name: "a member added to an empty object", change: (v) => ({ ...v, milestones: { first: 5 } }) },
    { name: "a member added at the top", change: (v) => ({ ...v, extra: [1] }) },
    { name: "a member left out", change: (v) => ({ ...v, milestones: undefined as never }) },
  ];

  it.each(changes)("is JSON.stringify's text, made from the last one by its edits ($name)", ({ change }) => {
    const writer = new JsonPieces();
    let value = base();
    let text = writer.text(value);
    // Each change twice over, the second made from a text itself made by edits.
    for (let round = 0; round < 2; round += 1) {
      const next = change(value);
      const made = writer.next(text, next);
      const derivation = made.derivedFrom(text);
      expect(derivation).not.toBeNull();
      expect(applyTextEdits(String(text), derivation?.edits ?? [])).toBe(JSON.stringify(next));
      expect(String(made)).toBe(JSON.stringify(next));
      [value, text] = [next, made];
    }
  });

  it.each<[string, (sources: Value["sources"]) => Record<string, unknown>]>([
    ["added after it", (sources) => ({ ...sources, active: '{"s":1}' })],
    ["added before it", (sources) => ({ active: '{"s":1}', ...sources })],
    ["taken out after it", (sources) => ({ tasks: sources.tasks, habits: sources.habits })],
    ["taken out before it", (sources) => ({ tasks: sources.tasks, habits: sources.habits })],
  ])("writes a source %s without writing the long task list again", (_case, change) => {
    const writer = new JsonPieces();
    const value = { ...base(), sources: { focus: "{}", tasks: listPieces(tasks), habits: '{"a":1}' } };
    const text = writer.text(value);
    const next = { ...value, sources: change(value.sources) };
    const made = writer.next(text, next);
    const edits = made.derivedFrom(text)?.edits ?? [];
    expect(applyTextEdits(String(text), edits)).toBe(JSON.stringify(next));
    expect(edits.reduce((sum, [, remove, insert]) => sum + remove + insert.length, 0)).toBeLessThan(100);
  });

  it("makes the whole text only when the last one was not made here", () => {
    const writer = new JsonPieces();
    const elsewhere = new JsonPieces().text(base());
    expect(writer.next(elsewhere, base()).derivedFrom(elsewhere)).toBeNull();
    expect(String(writer.next(elsewhere, base()))).toBe(JSON.stringify(base()));
  });

  it("reads only the changed records and pieces", () => {
    const writer = new JsonPieces();
    const value = base();
    const text = writer.text(value);
    const read = vi.spyOn(JSON, "stringify");
    const made = writer.next(text, { ...value, revision: 2, sources: { ...value.sources, tasks: listPieces(retitled) }, taskEvents: [record("e")] });
    // The two retitled tasks (their pieces and escaped forms), the new event and the revision.
    expect(read.mock.calls.length).toBeLessThan(10);
    read.mockRestore();
    expect(JSON.stringify(made.derivedFrom(text)?.edits).length).toBeLessThan(600);
  });
});
