import { describe, expect, it } from "vitest";
import { compactText } from "./compactText";

describe("a compact copy of a text", () => {
  it.each([
    ["empty", ""],
    ["plain", '{"id":"a","title":"Task 1"}'],
    ["latin-1", "café ÿ \u0000 \u00ff"],
    ["longer than one chunk", "x".repeat(20000) + "é"],
    ["wider characters, kept as they are", "O‘qish — читать 📚"],
  ])("%s: the same text", (_, text) => {
    expect(compactText(text)).toBe(text);
  });
});
