import { describe, expect, it } from "vitest";
import { formatClock } from "./clock";

describe("formatClock", () => {
  it.each([
    [0, "00:00"],
    [-5, "00:00"],
    [-0.4, "00:00"],
    [Number.NaN, "00:00"],
    [Number.POSITIVE_INFINITY, "00:00"],
    [59.4, "00:59"],
    [59.5, "01:00"],
    [1500, "25:00"],
    [3599.5, "60:00"],
    [14400, "240:00"],
    [61, "01:01"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });
});
