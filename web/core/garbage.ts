// The engine collects what a burst of the page's work threw away (the pages drawn out of sight
// after the start, a long document's rewrite) only some seconds after the page has gone
// quiet, and until then the idle window holds it: some 5 MiB of the page's process after the
// start. The program lets the page ask for a collection under this name (its engine switches).
import { whenIdle } from "./idle";

export const COLLECTOR_NAME = "qorvexCollectGarbage";

// A collection holds the page's thread for a time that grows with what the page holds: up to
// this much script heap, a few tens of milliseconds on a busy machine. A larger heap is left
// to the engine, which collects it a step at a time.
export const COLLECT_UP_TO_BYTES = 32 << 20;

export interface GarbageEnv {
  collector: (() => void) | undefined;
  // The script heap in use, in bytes, where the engine tells it.
  heapBytes: () => number | undefined;
  idle: (work: () => void) => void;
}

function engineEnv(): GarbageEnv {
  const page = globalThis as { [COLLECTOR_NAME]?: unknown; performance?: { memory?: { usedJSHeapSize?: unknown } } };
  const collector = page[COLLECTOR_NAME];
  return {
    collector: typeof collector === "function" ? () => void collector() : undefined,
    heapBytes: () => {
      const used = page.performance?.memory?.usedJSHeapSize;
      return typeof used === "number" ? used : undefined;
    },
    idle: whenIdle,
  };
}

// Has the garbage collected once the page is idle, if the engine lets the page ask and the
// heap is small enough to collect without holding the page. Resolves to whether it was.
export function collectGarbageWhenIdle(env: GarbageEnv = engineEnv()): Promise<boolean> {
  const { collector } = env;
  if (collector === undefined) return Promise.resolve(false);
  return new Promise((resolve) =>
    env.idle(() => {
      const used = env.heapBytes();
      if (used === undefined || used > COLLECT_UP_TO_BYTES) return resolve(false);
      try {
        const began = performance.now();
        collector();
        // What the collection held the page for, for the benchmarks to read.
        performance.measure("qorvex:collection", { start: began, end: performance.now() });
        resolve(true);
      } catch {
        resolve(false);
      }
    }),
  );
}
