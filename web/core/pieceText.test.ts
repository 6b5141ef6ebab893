import { describe, expect, it } from "vitest";
import { flatText, flatTextSoon, PieceText, sameText, type DocText, type MadePiece } from "./pieceText";

const text = '[{"t":"O‘qish 📚"},{"t":"читать"}]';
const pieces = (...parts: string[]) => new PieceText(parts);
const split = pieces('[{"t":"O‘qish 📚"}', ',{"t":"читать"}', "]");
// A piece made each time it is read, as the journal's escaped pieces are.
const made = (part: string): MadePiece => ({ length: part.length, toString: () => part });
const madeSplit = new PieceText([made('[{"t":"O‘qish 📚"}'), ',{"t":"читать"}', made("]")]);

describe("a text held in pieces", () => {
  it("is the joined pieces wherever a string is needed", () => {
    expect(split.length).toBe(text.length);
    expect(flatText(split)).toBe(text);
    expect(String(split)).toBe(text);
    expect(JSON.stringify({ source: split })).toBe(JSON.stringify({ source: text }));
    expect(flatText(madeSplit)).toBe(text);
    expect(madeSplit.length).toBe(text.length);
  });

  it.each<[string, DocText | undefined, DocText | undefined, boolean]>([
    ["a string and its pieces", text, split, true],
    ["pieces and the string", split, text, true],
    ["the same text cut elsewhere", split, pieces(text.slice(0, 5), text.slice(5)), true],
    ["pieces of another text of the same length", split, pieces(text.replace("ч", "ш")), false],
    ["pieces cut alike, one of them changed", split, pieces(...split.pieces.map((piece) => String(piece).replace("ч", "ш"))), false],
    ["pieces cut alike, all the same", split, pieces(...split.pieces.map((piece) => `${piece} `.trim())), true],
    ["a string and pieces made when read", text, madeSplit, true],
    ["made pieces and a text they do not give", madeSplit, text.replace("O", "0"), false],
    ["a string one character longer", `${text} `, split, false],
    ["pieces that give the text and more", text, pieces(text, "x"), false],
    ["empty pieces and an empty string", pieces(), "", true],
    ["a text and none", split, undefined, false],
    ["none and none", undefined, undefined, true],
  ])("%s: same is %s", (_, a, b, same) => {
    expect(sameText(a, b)).toBe(same);
  });

  it.each([1, 5, 1 << 20])("is made whole a slice at a time (slices of %d units)", async (slice) => {
    expect(await flatTextSoon(madeSplit, slice)).toBe(text);
    expect(await flatTextSoon(split, slice)).toBe(text);
    expect(await flatTextSoon(pieces(), slice)).toBe("");
    expect(await flatTextSoon(text, slice)).toBe(text);
  });
});
