import { describe, expect, it } from "vitest";
import { PrefixSums } from "./prefixSums";

describe("sums of the first values of a list", () => {
  it.each([
    { name: "no values", values: [] as number[] },
    { name: "one value", values: [7] },
    { name: "a length that is not a power of two", values: [3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5] },
    { name: "a power of two", values: [2, 7, 1, 8, 2, 8, 1, 8] },
  ])("are the plain sums after changes ($name)", ({ values }) => {
    const sums = new PrefixSums(values);
    const plain = [...values];
    const check = () => {
      for (let i = 0; i <= plain.length; i += 1) expect(sums.before(i)).toBe(plain.slice(0, i).reduce((a, b) => a + b, 0));
      expect(sums.total).toBe(plain.reduce((a, b) => a + b, 0));
    };
    check();
    for (let i = 0; i < plain.length; i += 2) {
      sums.add(i, -plain[i]);
      plain[i] = 0;
      check();
    }
  });
});
