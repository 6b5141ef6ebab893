import { createHash } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PieceText, type MadePiece } from "./pieceText";
import { textDigest } from "./textDigest";

const sha = (text: string) => createHash("sha256").update(Buffer.from(new TextEncoder().encode(text))).digest("hex");

describe("textDigest", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([
    ["empty", ""],
    ["ASCII", '[{"id":"a","title":"Read"}]'],
    ["Uzbek and Russian", "O‘qish — читать книгу"],
    ["emoji (a surrogate pair)", "📚 kitob 😀"],
    ["two-byte letters", "ñ é ß ü"],
    ["a lone half of a pair", "a\ud83db\ude00c"],
    ["the top of the three-byte range", "\uffff\ue000"],
  ])("is the SHA-256 of the UTF-8 bytes: %s", async (_, text) => {
    expect(await textDigest(text)).toBe(sha(text));
  });

  it("is the same when made in slices that cut a pair in two", async () => {
    const text = "x😀".repeat(100);
    for (const slice of [1, 2, 3, 7]) expect(await textDigest(text, slice)).toBe(sha(text));
  });

  // The padding takes one more block when the bytes end within eight of a block's end, and a
  // slice's bytes carry a part block over to the next.
  it.each([55, 56, 57, 63, 64, 65, 119, 120, 128, 1000])("is right for %i bytes, whole and in slices", async (length) => {
    const ascii = "a".repeat(length);
    const mixed = "é😀z".repeat(length).slice(0, length);
    for (const text of [ascii, mixed]) {
      for (const slice of [17, 64, 262144]) expect(await textDigest(text, slice)).toBe(sha(text));
    }
  });

  it("hashes a text held in pieces piece by piece, reading each made piece once", async () => {
    let reads = 0;
    const made = (text: string): MadePiece => ({ length: text.length, toString: () => ((reads += 1), text) });
    const records = Array.from({ length: 300 }, (_, i) => `{"id":"t${i}","title":"Lesen ${"😀".repeat(i % 3)}"}`);
    const pieces = ["[", ...records.map((record, i) => (i % 2 === 0 ? made(`${i > 0 ? "," : ""}${record}`) : `,${record}`)), "]"];
    const text = new PieceText(pieces);
    const expected = sha(text.toString());
    for (const slice of [1, 100, 262144]) {
      reads = 0;
      expect(await textDigest(text, slice)).toBe(expected);
      expect(reads).toBe(150);
    }
    expect(await textDigest(new PieceText([]))).toBe(sha(""));
  });

  it("holds one slice's bytes at a time, however long the text", async () => {
    let largest = 0;
    class Counted extends Uint8Array {
      constructor(...args: unknown[]) {
        super(...(args as [number]));
        largest = Math.max(largest, this.length);
      }
    }
    vi.stubGlobal("Uint8Array", Counted);
    const text = "[" + '{"id":"t","title":"Task é"},'.repeat(40000) + "]";
    const digest = await textDigest(text, 4096);
    vi.unstubAllGlobals();
    expect(digest).toBe(sha(text));
    expect(largest).toBeGreaterThan(0);
    expect(largest).toBeLessThan(4 * 4096);
  });
});
