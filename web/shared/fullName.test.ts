import { describe, expect, it } from "vitest";
import { normalizeFullName } from "./fullName";

describe("normalizeFullName", () => {
  it.each<[string, string, string | null]>([
    ["a plain name", "Aziza Karimova", "Aziza Karimova"],
    ["surrounding blanks are trimmed", "  Aziza  ", "Aziza"],
    ["a non-breaking space around is trimmed", "\u00a0Olim\u00a0", "Olim"],
    ["only blanks", "   ", null],
    ["empty", "", null],
    ["a tab inside", "Aziza\tKarimova", null],
    ["a line feed at the end", "Aziza\n", null],
    ["a zero-width joiner (format)", "Az\u200diza", null],
    ["a line separator", "Az\u2028iza", null],
    ["a paragraph separator", "Az\u2029iza", null],
    ["120 code points of astral letters", "𝒜".repeat(120), "𝒜".repeat(120)],
    ["121 code points", "a".repeat(121), null],
    ["Cyrillic and apostrophes", "Gʻulom O'ktam Шамсиев", "Gʻulom O'ktam Шамсиев"],
  ])("%s", (_case, input, expected) => {
    expect(normalizeFullName(input)).toBe(expected);
  });
});
