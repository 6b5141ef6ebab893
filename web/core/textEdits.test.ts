import { describe, expect, it } from "vitest";
import { listPieces } from "../test/listPieces";
import { PieceText } from "./pieceText";
import { applyTextEdits, pieceEdits, stringPieceEdits, textEdits, type TextEdit } from "./textEdits";

interface Row {
  id: string;
  title: string;
  done: boolean;
}

const rows = (n: number): Row[] =>
  Array.from({ length: n }, (_, i) => ({ id: `task-${i}`, title: `Vazifa ${i} — o‘qish 📚 задача`, done: i % 3 === 0 }));

const text = (list: Row[]) => JSON.stringify(list);

function moved<T>(list: T[], from: number, to: number): T[] {
  const out = [...list];
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

function checkEdits(before: string, after: string, edits: TextEdit[]) {
  expect(applyTextEdits(before, edits)).toBe(after);
  let end = 0;
  for (const [at, remove] of edits) {
    expect(at).toBeGreaterThanOrEqual(end);
    // never between the halves of a surrogate pair
    const unit = before.charCodeAt(at);
    expect(unit >= 0xdc00 && unit <= 0xdfff).toBe(false);
    const last = before.charCodeAt(at + remove);
    expect(last >= 0xdc00 && last <= 0xdfff).toBe(false);
    end = at + remove;
  }
  return edits;
}

const check = (before: string, after: string) => checkEdits(before, after, textEdits(before, after));
const checkPieces = (before: Row[], after: Row[]) => checkEdits(text(before), text(after), pieceEdits(listPieces(before), listPieces(after)) ?? []);

describe("textEdits", () => {
  const base = rows(3000);
  const changes: Array<[string, Row[], number]> = [
    ["one record changed", base.map((row, i) => (i === 1500 ? { ...row, done: !row.done } : row)), 1],
    ["a record moved far down", moved(base, 10, 2900), 2],
    ["a record moved far up, and changed", moved(base, 2900, 5).map((row) => (row.id === "task-2900" ? { ...row, title: "Yangi" } : row)), 2],
    ["a record added in the middle", [...base.slice(0, 1200), { id: "new", title: "Янги", done: false }, ...base.slice(1200)], 1],
    ["a record removed", base.filter((row) => row.id !== "task-2000"), 1],
    ["first and last changed", base.map((row, i) => (i === 0 || i === 2999 ? { ...row, title: "x" } : row)), 2],
  ];
  it.each(changes)("%s: few, small edits that make the new text", (_, list, count) => {
    for (const edits of [check(text(base), text(list)), checkPieces(base, list)]) {
      expect(edits.length).toBe(count);
      expect(edits.reduce((sum, [, , insert]) => sum + insert.length, 0)).toBeLessThan(400);
    }
  });

  it("finds the change of a list held as an escaped string inside another document", () => {
    const journal = (list: Row[], revision: number, events: number) =>
      JSON.stringify({ revision, sources: { tasks: text(list) }, events: rows(events) });
    const after = base.map((row, i) => (i === 700 ? { ...row, done: true } : row));
    const edits = check(journal(base, 7, 40), journal(moved(after, 700, 2500), 8, 41));
    expect(edits.length).toBeLessThanOrEqual(4);
  });

  it.each([
    ["equal", "abc", "abc"],
    ["empty to text", "", "[1]"],
    ["text to empty", "[1]", ""],
    ["a surrogate pair's second half changes", "[\"😀\"]", "[\"😁\"]"],
    ["a surrogate pair's first half changes", "x\ud83d\ude00y", "x\ud83e\ude00y"],
    ["repeated records", text([...base.slice(0, 5), ...base.slice(0, 5)].concat(base)), text(base.concat(base.slice(0, 5)))],
    ["no record boundaries at all", "a".repeat(20000), "b".repeat(20001)],
  ])("%s", (_, before, after) => {
    check(before, after);
  });

  it("makes the new text for random changes of a long list", () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    let list = rows(800);
    for (let round = 0; round < 40; round++) {
      const next = [...list];
      for (let k = 0, n = 1 + random(6); k < n; k++) {
        const at = random(next.length);
        const kind = random(4);
        if (kind === 0) next.splice(at, 1);
        else if (kind === 1) next.splice(at, 0, { id: `r${round}-${k}`, title: "ü", done: false });
        else if (kind === 2) next[at] = { ...next[at], done: !next[at].done };
        else next.splice(random(next.length), 0, next.splice(at, 1)[0]);
      }
      check(text(list), text(next));
      checkPieces(list, next);
      list = next;
    }
  });

  it("takes pieces out from all over the list and puts new ones together as a few small edits", () => {
    // As a list is rewritten a batch at a time: every 40th piece goes, new ones go at the front.
    const before = listPieces(rows(3000)).pieces;
    const added = Array.from({ length: 40 }, (_, i) => `{"n":${i + 10}},`);
    const after = [before[0], ...added, ...before.slice(1).filter((_, i) => i % 40 !== 0)];
    const edits = checkEdits(before.join(""), after.join(""), pieceEdits(new PieceText(before), new PieceText(after), 1000) ?? []);
    expect(edits.reduce((sum, [, , insert]) => sum + insert.length, 0)).toBe(added.join("").length);
  });

  it("gives no edits of pieces that would insert more than asked, without reading the pieces", () => {
    let reads = 0;
    const counted = (list: Row[]) =>
      new PieceText(listPieces(list).pieces.map((piece) => ({ length: piece.length, toString: () => ((reads += 1), String(piece)) })));
    const before = listPieces(rows(300));
    expect(pieceEdits(before, counted(rows(300).map((row) => ({ ...row, done: !row.done }))), 1000)).toBeNull();
    expect(reads).toBe(0);
    const one = rows(300).map((row, i) => (i === 5 ? { ...row, done: !row.done } : row));
    checkEdits(text(rows(300)), text(one), pieceEdits(before, listPieces(one), 1000) ?? []);
  });
});

describe("stringPieceEdits: a text loaded as one string, changed into pieces", () => {
  const list = rows(2000);
  const cases: Array<{ name: string; after: (list: Row[]) => Row[]; most: number }> = [
    { name: "the same", after: (l) => l, most: 0 },
    { name: "one record changed", after: (l) => l.map((r, i) => (i === 700 ? { ...r, done: !r.done } : r)), most: 1 },
    { name: "two records far apart changed", after: (l) => l.map((r, i) => (i === 3 || i === 1990 ? { ...r, title: "new" } : r)), most: 2 },
    { name: "a record added at the front and one removed at the end", after: (l) => [{ id: "new", title: "n", done: false }, ...l.slice(0, -1)], most: 3 },
    { name: "a record moved", after: (l) => moved(l, 1500, 10), most: 3 },
  ];
  it.each(cases)("gives the few edits that make the new text ($name)", ({ after, most }) => {
    const changed = after(list);
    const edits = checkEdits(text(list), text(changed), stringPieceEdits(text(list), listPieces(changed)) ?? []);
    expect(edits.length).toBeLessThanOrEqual(most);
    expect(edits.reduce((sum, [, remove, insert]) => sum + remove + insert.length, 0)).toBeLessThan(2000);
  });

  it("gives up when the edits would insert more than the limit", () => {
    const every = list.map((r) => ({ ...r, done: !r.done }));
    expect(stringPieceEdits(text(list), listPieces(every), 10_000)).toBeNull();
    checkEdits(text(list), text(every), stringPieceEdits(text(list), listPieces(every)) ?? []);
  });
});
