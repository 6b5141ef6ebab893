import { describe, expect, it } from "vitest";
import { JsonPieces } from "./jsonPieces";
import { listPieces } from "../../test/listPieces";
import { pieceEdits } from "../../core/textEdits";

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
