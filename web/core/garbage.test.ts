import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { COLLECT_UP_TO_BYTES, COLLECTIONS_KEPT, createPageGarbage, GARBAGE_TIMING, type GarbageEnv, type PersonInput } from "./garbage";

const { restMs, everyMs, roomMs } = GARBAGE_TIMING;
const FULL_PERIOD = 50;

// A page on a fake clock: idle periods come only when the test gives one.
function fakePage({ heap = 5 << 20, collector = true }: { heap?: number | null; collector?: boolean } = {}) {
  const collect = vi.fn();
  let idleWork: ((room: number) => void)[] = [];
  let input: PersonInput = () => {};
  let heapBytes = heap ?? undefined;
  const env: GarbageEnv = {
    collector: collector ? collect : undefined,
    heapBytes: () => heapBytes,
    idle: (work) => idleWork.push(work),
    now: () => Date.now(),
    later: (work, ms) => {
      const timer = setTimeout(work, ms);
      return () => clearTimeout(timer);
    },
    watchInput: (watch) => (input = watch),
  };
  const garbage = createPageGarbage(env);
  return {
    garbage,
    collect,
    setHeap: (bytes: number | undefined) => (heapBytes = bytes),
    input: (held?: boolean) => input(held),
    // Time passes, with an idle period of `room` ms whenever the page asked for one.
    pass(ms: number, room = FULL_PERIOD) {
      for (let t = 0; t < ms; t += 10) {
        vi.advanceTimersByTime(10);
        const asked = idleWork;
        idleWork = [];
        for (const work of asked) work(room);
      }
    },
  };
}

beforeEach(() => {
  // the page's performance entries stay real
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  performance.clearMeasures("qorvex:collection");
});
afterEach(() => vi.useRealTimers());

describe("the page's own collection", () => {
  const heaps: { what: string; heap: number | null; collector?: boolean; collected: boolean }[] = [
    { what: "a small heap", heap: 5 << 20, collected: true },
    { what: "a heap of the limit", heap: COLLECT_UP_TO_BYTES, collected: true },
    { what: "a larger heap, left to the engine", heap: COLLECT_UP_TO_BYTES + 1, collected: false },
    { what: "an engine that does not tell the heap", heap: null, collected: false },
    { what: "an engine that does not let the page ask", heap: 5 << 20, collector: false, collected: false },
  ];
  it.each(heaps)("$what", ({ heap, collector, collected }) => {
    const page = fakePage({ heap, collector });
    page.garbage.threwAway();
    page.pass(restMs + 100);
    expect(page.collect).toHaveBeenCalledTimes(collected ? 1 : 0);
  });

  it("reads the heap when it collects, not when asked, and leaves what it took for the benchmarks", () => {
    const page = fakePage({ heap: COLLECT_UP_TO_BYTES * 2 });
    page.garbage.threwAway();
    page.setHeap(1 << 20);
    page.pass(restMs + 100);
    expect(page.collect).toHaveBeenCalledOnce();
    expect(performance.getEntriesByName("qorvex:collection")).toHaveLength(1);
  });

  it("keeps the latest collections' measures, not one for each of a long session's collections", () => {
    const page = fakePage();
    const heaps: number[] = [];
    for (let i = 1; i <= COLLECTIONS_KEPT * 2 + 5; i++) {
      page.setHeap(i);
      page.garbage.threwAway();
      page.pass(everyMs + 10);
      heaps.push(i);
    }
    expect(page.collect).toHaveBeenCalledTimes(heaps.length);
    const kept = performance.getEntriesByName("qorvex:collection").map((m) => (m as PerformanceMeasure).detail.heapBytes);
    expect(kept.length).toBeGreaterThan(0);
    expect(kept.length).toBeLessThanOrEqual(COLLECTIONS_KEPT);
    expect(kept).toEqual(heaps.slice(-kept.length));
  });

  it("a collector that throws is no collection, and the page goes on", () => {
    const page = fakePage();
    page.collect.mockImplementation(() => {
      throw new Error("no");
    });
    page.garbage.threwAway();
    expect(() => page.pass(restMs + 100)).not.toThrow();
    expect(performance.getEntriesByName("qorvex:collection")).toHaveLength(0);
  });

  it("comes once after the last of several throw-away steps, not between them", () => {
    const page = fakePage();
    const readLater = page.garbage.begin();
    const drawPages = page.garbage.begin();
    readLater();
    page.pass(restMs * 3);
    expect(page.collect).not.toHaveBeenCalled();
    drawPages();
    // the next idle period, before the person's first visit
    page.pass(10);
    expect(page.collect).toHaveBeenCalledOnce();
    // a page chosen with a click: collected once the person has rested and the rate allows
    page.pass(everyMs - restMs / 2);
    page.input();
    page.garbage.threwAway();
    page.pass(restMs - 50);
    expect(page.collect).toHaveBeenCalledOnce();
    page.pass(100);
    expect(page.collect).toHaveBeenCalledTimes(2);
    page.pass(everyMs * 2);
    expect(page.collect).toHaveBeenCalledTimes(2);
  });

  it("waits for work it was given to end, however it ends", async () => {
    const page = fakePage();
    let fail: (error: Error) => void = () => {};
    const work = page.garbage.during(new Promise((_, reject) => (fail = reject)));
    page.pass(restMs * 3);
    expect(page.collect).not.toHaveBeenCalled();
    fail(new Error("read failed"));
    await expect(work).rejects.toThrow("read failed");
    page.pass(restMs + 100);
    expect(page.collect).toHaveBeenCalledOnce();
  });

  // The person's inputs from a throw-away step on, each 200 ms, and the collection only once
  // they have rested.
  const interactions: { what: string; inputs: (boolean | undefined)[] }[] = [
    { what: "a drag whose pointer is held still", inputs: [true, false] },
    { what: "a drag that scrolls as it goes", inputs: [true, ...Array<undefined>(15).fill(undefined), false] },
    { what: "a scroll", inputs: Array<undefined>(20).fill(undefined) },
    { what: "typing", inputs: Array<undefined>(10).fill(undefined) },
  ];
  it.each(interactions)("never lands in $what", ({ inputs }) => {
    const page = fakePage();
    page.garbage.threwAway();
    for (const held of inputs) {
      page.input(held);
      page.pass(held === true ? restMs * 4 : 200);
      expect(page.collect).not.toHaveBeenCalled();
    }
    page.pass(restMs - 250);
    expect(page.collect).not.toHaveBeenCalled();
    page.pass(100);
    expect(page.collect).toHaveBeenCalledOnce();
  });

  it("is asked no more often than the rate allows, and what came meanwhile is collected after", () => {
    const page = fakePage();
    page.garbage.threwAway();
    page.pass(10);
    expect(page.collect).toHaveBeenCalledOnce();
    page.garbage.threwAway();
    page.pass(everyMs - 100);
    expect(page.collect).toHaveBeenCalledOnce();
    page.pass(200);
    expect(page.collect).toHaveBeenCalledTimes(2);
  });

  const periods: { what: string; room: number; collected: boolean }[] = [
    { what: "a whole idle period", room: FULL_PERIOD, collected: true },
    { what: "an idle period with just room", room: roomMs, collected: true },
    { what: "the rest of a frame", room: roomMs - 1, collected: false },
    { what: "a wait that timed out, no idle period", room: 0, collected: false },
  ];
  it.each(periods)("in $what: collected $collected", ({ room, collected }) => {
    const page = fakePage();
    page.garbage.threwAway();
    page.pass(restMs * 3, room);
    expect(page.collect).toHaveBeenCalledTimes(collected ? 1 : 0);
    // the next whole idle period does
    page.pass(10);
    expect(page.collect).toHaveBeenCalledOnce();
  });
});
