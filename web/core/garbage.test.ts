import { describe, expect, it, vi } from "vitest";
import { COLLECT_UP_TO_BYTES, collectGarbageWhenIdle, type GarbageEnv } from "./garbage";

describe("collectGarbageWhenIdle", () => {
  const cases: { what: string; collector: boolean; heap: number | undefined; collected: boolean }[] = [
    { what: "a small heap", collector: true, heap: 5 << 20, collected: true },
    { what: "a heap of the limit", collector: true, heap: COLLECT_UP_TO_BYTES, collected: true },
    { what: "a larger heap, left to the engine", collector: true, heap: COLLECT_UP_TO_BYTES + 1, collected: false },
    { what: "an engine that does not tell the heap", collector: true, heap: undefined, collected: false },
    { what: "an engine that does not let the page ask", collector: false, heap: 5 << 20, collected: false },
  ];
  it.each(cases)("$what", async ({ collector, heap, collected }) => {
    const collect = vi.fn();
    let idleWork: (() => void) | null = null;
    const env: GarbageEnv = {
      collector: collector ? collect : undefined,
      heapBytes: () => heap,
      idle: (work) => (idleWork = work),
    };
    const done = collectGarbageWhenIdle(env);
    // Nothing is collected before the page is idle.
    expect(collect).not.toHaveBeenCalled();
    (idleWork as (() => void) | null)?.();
    await expect(done).resolves.toBe(collected);
    expect(collect).toHaveBeenCalledTimes(collected ? 1 : 0);
  });

  it("leaves what the collection took for the benchmarks", async () => {
    performance.clearMeasures("qorvex:collection");
    await collectGarbageWhenIdle({ collector: () => {}, heapBytes: () => 1, idle: (work) => work() });
    expect(performance.getEntriesByName("qorvex:collection")).toHaveLength(1);
  });

  it("reads the heap when idle, not when asked", async () => {
    let heap = COLLECT_UP_TO_BYTES * 2;
    let idleWork: (() => void) | null = null;
    const collect = vi.fn();
    const done = collectGarbageWhenIdle({ collector: collect, heapBytes: () => heap, idle: (work) => (idleWork = work) });
    heap = 1 << 20;
    (idleWork as (() => void) | null)?.();
    await expect(done).resolves.toBe(true);
  });

  it("a collector that throws is no collection", async () => {
    const done = collectGarbageWhenIdle({
      collector: () => {
        throw new Error("no");
      },
      heapBytes: () => 1,
      idle: (work) => work(),
    });
    await expect(done).resolves.toBe(false);
  });
});
