import { describe, expect, it } from "vitest";
import { cleanDeviceText, codePointLength, makeDeviceDisplayTitle } from "./deviceText";

const letters = (n: number) => "abcdefghijklmnopqrstuvwxyz".repeat(3).slice(0, n);

describe("cleanDeviceText", () => {
  it.each([
    ["separators become single spaces", "Plan:the||week\nnow", 24, "Plan the week now"],
    ["a missing text is empty", undefined, 24, ""],
    ["white space runs are squeezed and trimmed", "  a \t\r\n b  ", 24, "a b"],
    ["exactly n code points stay", letters(24), 24, letters(24)],
    ["30 code points are cut to 23 and an ellipsis", letters(30), 24, `${letters(23)}...`],
    ["trailing space before the cut is dropped", `${letters(22)} ${letters(7)}`, 24, `${letters(22)}...`],
    // Emoji outside the basic plane count as one code point each.
    ["code points, not UTF-16 units", "😀".repeat(30), 24, `${"😀".repeat(23)}...`],
  ])("%s", (_name, text, n, expected) => {
    expect(cleanDeviceText(text, n)).toBe(expected);
  });

  it("never goes beyond n + 2 code points", () => {
    for (const n of [1, 2, 5, 24]) {
      expect(codePointLength(cleanDeviceText("x".repeat(100), n))).toBeLessThanOrEqual(n + 2);
    }
  });
});

describe("makeDeviceDisplayTitle", () => {
  it.each([
    ["empty text", "", 24, "Qorvex Focus"],
    ["only separators", " :|\r\n| ", 24, "Qorvex Focus"],
    ["a missing text", null, 24, "Qorvex Focus"],
    ["one 30-letter word", letters(30), 24, `${letters(21)}...`],
    ["whole words that fit", "Write the quarterly report for finance", 24, "Write the quarterly..."],
    ["a short title stays", "Deep work: chapter 3", 24, "Deep work chapter 3"],
    ["tiny limits cut plainly", "Reading", 3, "Rea"],
    ["a zero limit keeps one code point", "Reading", 0, "R"],
    ["the fallback is cut too", "", 5, "Qo..."],
    ["emoji words", "😀😀 😀😀😀 😀😀😀😀", 8, "😀😀..."],
  ])("%s", (_name, text, n, expected) => {
    expect(makeDeviceDisplayTitle(text, n)).toBe(expected);
  });

  it("the 38-code-point title gives 22 code points", () => {
    const title = "Write the quarterly report for finance";
    expect(codePointLength(title)).toBe(38);
    expect(codePointLength(makeDeviceDisplayTitle(title))).toBe(22);
  });

  it("is idempotent and never longer than n", () => {
    const samples = ["", letters(30), "Write the quarterly report for finance", "a b c d e f g h i j k l m n o p", "😀".repeat(40)];
    for (const n of [0, 1, 3, 4, 10, 24]) {
      for (const text of samples) {
        const once = makeDeviceDisplayTitle(text, n);
        expect(codePointLength(once)).toBeLessThanOrEqual(Math.max(1, n));
        expect(makeDeviceDisplayTitle(once, n)).toBe(once);
      }
    }
  });
});
