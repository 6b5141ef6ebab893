import { describe, expect, it } from "vitest";
import { formatText, placeholdersOf, type TextArgument } from "./format";

describe("formatText", () => {
  it.each<[string, TextArgument[], string]>([
    // counts
    ["%d notes", [3], "3 notes"],
    ["%d notes", [2.9], "2 notes"],
    ["%d notes", [-2.9], "-2 notes"],
    ["%d notes", [-0.4], "0 notes"],
    ["%d", [1234567], "1234567"],
    ["%d", [1e21], "1000000000000000000000"],
    ["%d", [Number.NaN], ""],
    ["%d", [Number.POSITIVE_INFINITY], ""],
    // texts go in as they are, whatever the placeholder letter
    ["%@", ["x"], "x"],
    ["%d", ["12.5 MB"], "12.5 MB"],
    ["%@", [2.5], "2"],
    ["%s|%ld|%lld", ["a", 1, 2], "a|1|2"],
    // order and positions
    ["%@ · %d", ["Report", 4], "Report · 4"],
    ["%2$@ %1$@", ["a", "b"], "b a"],
    ["%1$@ %@ %@", ["a", "b"], "a a b"],
    ["%@ %2$d %@", ["a", 7], "a 7 7"],
    // missing arguments
    ["%@ and %@", ["x"], "x and "],
    ["%3$@", ["a"], ""],
    ["%@", [null], ""],
    ["%@", [undefined], ""],
    // one pass: an argument's own placeholders are never filled
    ["%@", ["100%@"], "100%@"],
    ["%@ %@", ["%@", "b"], "%@ b"],
    ["%1$@-%2$@", ["%2$@", "z"], "%2$@-z"],
    // text without placeholders, and percent signs that are not placeholders
    ["no placeholders", ["x"], "no placeholders"],
    ["50%", [1], "50%"],
    ["%x %", [1], "%x %"],
  ])("formatText(%j, %j) gives %j", (text, args, expected) => {
    expect(formatText(text, args)).toBe(expected);
  });
});

describe("placeholdersOf", () => {
  it.each<[string, string[]]>([
    ["%@ · %d focus sessions today.", ["0:text", "1:number"]],
    ["%2$d %1$@", ["1:number", "0:text"]],
    ["%1$@ %@ %@", ["0:text", "0:text", "1:text"]],
    ["plain", []],
  ])("%j takes %j", (text, expected) => {
    expect(placeholdersOf(text).map((p) => `${p.argument}:${p.kind}`)).toEqual(expected);
  });
});
