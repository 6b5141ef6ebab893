import { describe, expect, it } from "vitest";
import { listRecords } from "./listRecords";

describe("listRecords", () => {
  it.each<[string, string]>([
    ["a list written compactly", JSON.stringify([{ a: 1 }, { b: [1, { c: "}" }] }])],
    ["a list written with indents", JSON.stringify([{ a: 'x"{' }, { b: { c: "]\\" } }, {}], null, 2)],
    ["an empty list", " [ ] "],
  ])("finds each record of %s", async (_, text) => {
    const found = await listRecords(text);
    expect(found).not.toBeNull();
    expect((found ?? []).map(([start, end]) => JSON.parse(text.slice(start, end)) as unknown)).toEqual(JSON.parse(text));
  });

  it.each([
    ["an object", '{"a":[{"b":1}]}'],
    ["a list with a number", '[{"a":1},2]'],
    ["a list with a string", '[{"a":1},"{}"]'],
    ["a list of lists", "[[{}]]"],
  ])("finds none in %s", async (_, text) => {
    expect(await listRecords(text)).toBeNull();
  });
});
