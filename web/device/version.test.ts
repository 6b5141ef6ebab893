import { describe, expect, it } from "vitest";
import { compareFirmwareVersions, parseFirmwareVersion, type FirmwareVersion } from "./version";

describe("parseFirmwareVersion", () => {
  it.each<[string, string | null, FirmwareVersion | null]>([
    ["three numbers", "1.4.2", { major: 1, minor: 4, patch: 2 }],
    ["a suffix after -", "2.0.10-beta.3", { major: 2, minor: 0, patch: 10 }],
    ["leading zeros", "01.002.0", { major: 1, minor: 2, patch: 0 }],
    ["two parts", "1.4", null],
    ["four parts", "1.4.2.1", null],
    ["an empty part", "1..2", null],
    ["a letter", "1.4a.2", null],
    ["a sign", "+1.4.2", null],
    ["a blank", "1.4.2 ", null],
    ["a leading v", "v1.4.2", null],
    ["the empty text", "", null],
    ["nothing", null, null],
  ])("%s", (_case, text, expected) => {
    expect(parseFirmwareVersion(text)).toEqual(expected);
  });
});

describe("compareFirmwareVersions", () => {
  const v = (text: string) => parseFirmwareVersion(text)!;
  it.each<[string, string, "<" | "=" | ">"]>([
    ["1.4.2", "1.4.2", "="],
    ["1.4.2", "1.4.10", "<"],
    ["1.10.0", "1.9.99", ">"],
    ["2.0.0", "1.99.99", ">"],
    ["1.4.2-rc1", "1.4.2", "="],
  ])("%s against %s", (a, b, order) => {
    const sign = Math.sign(compareFirmwareVersions(v(a), v(b)));
    expect(sign).toBe({ "<": -1, "=": 0, ">": 1 }[order]);
  });
});
