import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";
import { summaryCache } from "./summaryCache";

const NOON = new Date(2026, 2, 10, 12).getTime();
const FRESH_MS = 60_000;

function collectGarbage(): void {
  setFlagsFromString("--expose-gc");
  (runInNewContext("gc") as () => void)();
}

describe("the statistics summary cache", () => {
  const journal = { focus: [] };
  it.each([
    { name: "the same inputs a moment later", inputs: [journal, "en", null], at: NOON + 1000, again: true },
    { name: "another object of the same content", inputs: [{ focus: [] }, "en", null], at: NOON + 1000, again: false },
    { name: "another value", inputs: [journal, "ru", null], at: NOON + 1000, again: false },
    { name: "fewer inputs", inputs: [journal, "en"], at: NOON + 1000, again: false },
    { name: "the interval over", inputs: [journal, "en", null], at: NOON + FRESH_MS, again: false },
    { name: "an earlier time", inputs: [journal, "en", null], at: NOON - 1, again: false },
    { name: "the next day", inputs: [journal, "en", null], at: new Date(2026, 2, 11).getTime(), again: false },
  ])("gives the summary again for $name: $again", ({ inputs, at, again }) => {
    const cache = summaryCache<object>(FRESH_MS);
    const first = cache.get([journal, "en", null], NOON, () => ({}));
    expect(cache.get(inputs, at, () => ({})) === first).toBe(again);
  });

  it("keeps nothing a summary was made from once the page has let it go", async () => {
    const cache = summaryCache<number>(FRESH_MS);
    let made: object | null = { sources: { tasks: "x".repeat(1 << 20) } };
    const gone = new WeakRef(made);
    cache.get([made, "en"], NOON, () => 1);
    made = null;
    // A weak reference holds its object until the task that made it has ended.
    await new Promise((resolve) => setTimeout(resolve, 0));
    collectGarbage();
    expect(gone.deref()).toBeUndefined();
    expect(cache.get([{ sources: {} }, "en"], NOON + 1000, () => 2)).toBe(2);
  });
});
