import { describe, expect, it } from "vitest";
import { automaticTextColor, contrastRatio, hasReadableContrast } from "./contrast";
import { newEmptyNote } from "../../shared/notes/note";
import { codePointLength, derivedNoteTitle, isNoteEmpty, normalizeNoteBody, normalizeNoteHex, noteListTitle } from "./noteText";

describe("normalizeNoteBody", () => {
  it.each([
    {
      name: "Uzbek letters with U+2018, a tab and a run of empty lines",
      input: "Bo\u2018sh vaqtda yog\u2018ingiz\t\n\n\n\nIkkinchi qator",
      output: "Bo'sh vaqtda yog'ingiz\n\nIkkinchi qator",
    },
    { name: "modifier letters and right quotes", input: "O\u02BBzbek G\u02BBalaba it\u2019s", output: "O'zbek G'alaba it's" },
    { name: "a turned comma that follows no o or g is kept", input: "\u2018a\u2018", output: "\u2018a\u2018" },
    { name: "CR LF and lone CR", input: "one\r\ntwo\rthree", output: "one\ntwo\nthree" },
    { name: "control and format characters go, line feeds stay", input: "a\u0007b\u200Bc\u00ADd\n\u0000e", output: "abcd\ne" },
    { name: "blanks and no-break spaces at line ends", input: " \u00A0 top \u00A0\n  \n\n  end  ", output: "top\n\nend" },
    { name: "leading empty lines", input: "\n\n\nhello", output: "hello" },
    { name: "only blanks, tabs and controls", input: " \t\u0001\n\u00A0\r\n\t", output: "" },
  ])("$name", ({ input, output }) => {
    expect(normalizeNoteBody(input)).toBe(output);
  });

  it("keeps the whole body for storage and the first 180 code points for the display", () => {
    const body = "😀".repeat(150) + " " + "x".repeat(49);
    expect(codePointLength(normalizeNoteBody(body, false))).toBe(200);
    const shown = normalizeNoteBody(body, true);
    // The 180th code point is the blank after the emoji, which the cut trims away.
    expect(shown).toBe("😀".repeat(150) + " " + "x".repeat(29));
    expect(normalizeNoteBody("a".repeat(179) + " b", true)).toBe("a".repeat(179));
  });

  it("calls a note of only invisible characters empty", () => {
    expect(isNoteEmpty({ body: " \t\u200B\n\n" })).toBe(true);
    expect(isNoteEmpty({ body: " . " })).toBe(false);
  });
});

describe("normalizeNoteHex", () => {
  it.each([
    ["#a1b2c3", "#A1B2C3"],
    ["a1b2c3", "#A1B2C3"],
    ["  #0f0f0f ", "#0F0F0F"],
    ["#a1b2c", "#FALLBA"],
    ["##a1b2c3", "#FALLBA"],
    ["#a1b2c3d4", "#FALLBA"],
    ["red", "#FALLBA"],
  ])("%s gives %s", (input, output) => {
    expect(normalizeNoteHex(input, "#fallba")).toBe(output);
  });
});

describe("titles", () => {
  const note = (title: string, body: string) => ({ ...newEmptyNote(0, "n"), title, body });

  it.each([
    { title: "  Mine ", body: "Body", list: "Mine", derived: "Mine" },
    { title: " ", body: "  First line  \r\nSecond", list: "First line", derived: "First line" },
    { title: "", body: "\n\nAfter blanks", list: "Untitled", derived: "After blanks" },
    { title: "", body: "It\u2019s a very long first line that goes past the limit", list: "It\u2019s a very long first line that goes past the limit", derived: "It's a very long first line that g" },
    { title: "", body: " \t ", list: "Untitled", derived: "Untitled" },
  ])("title $title / body $body", ({ title, body, list, derived }) => {
    expect(noteListTitle(note(title, body), "Untitled")).toBe(list);
    expect(derivedNoteTitle(note(title, body), "Untitled")).toBe(derived);
  });
});

describe("contrast", () => {
  it.each([
    ["#000000", "#FFFFFF", 21],
    ["#FFFFFF", "#FFFFFF", 1],
    ["#777777", "#FFFFFF", 4.48],
    ["#D92D20", "#FFFFFF", 4.83],
    ["not a colour", "#FFFFFF", 21],
  ])("%s on %s is %d", (a, b, ratio) => {
    expect(contrastRatio(a, b)).toBeCloseTo(ratio, 2);
    expect(contrastRatio(b, a)).toBeCloseTo(ratio, 2);
  });

  it("finds white on red readable, grey on white not, and picks the better text colour", () => {
    expect(hasReadableContrast("#D92D20", "#FFFFFF")).toBe(true);
    expect(hasReadableContrast("#FFFFFF", "#777777")).toBe(false);
    expect(automaticTextColor("#1F1F1D")).toBe("#FFFFFF");
    expect(automaticTextColor("#F0C36A")).toBe("#111111");
    expect(automaticTextColor("#D92D20")).toBe("#FFFFFF");
  });
});
