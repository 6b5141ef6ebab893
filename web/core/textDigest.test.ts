import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { textDigest } from "./textDigest";

const sha = (text: string) => createHash("sha256").update(Buffer.from(new TextEncoder().encode(text))).digest("hex");

describe("textDigest", () => {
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
});
