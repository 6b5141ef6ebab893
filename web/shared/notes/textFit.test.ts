import { describe, expect, it } from "vitest";
import { wrappedLineCount } from "./textFit";

// Every character is 10 pixels wide.
const width = (piece: string) => [...piece].length * 10;

describe("the lines a text takes", () => {
  it.each<[string, string, number, number | null]>([
    ["a word that fits", "BUSY", 100, 1],
    ["words that just fill the line", "IN A MEETING", 120, 1],
    ["a word that goes to the next line", "IN A MEETING", 100, 2],
    ["line feeds, an empty line between", "Busy\n\nback at 2", 200, 3],
    ["blanks at a line's end hang past its edge", "abcde      ", 50, 1],
    ["blanks kept inside a line", "ab      cd", 50, 2],
    ["a word wider than the line broken anywhere", "abcdefghij", 40, 3],
    ["a long word after a short one starts a line", "ab abcdefghij", 40, 4],
    ["an empty text is one line", "", 40, 1],
    ["a character wider than the box never fits", "abc", 5, null],
  ])("%s", (_case, text, maxWidth, lines) => {
    expect(wrappedLineCount(text, maxWidth, width)).toBe(lines);
  });
});
