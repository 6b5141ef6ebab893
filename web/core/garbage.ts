// The engine collects what a burst of the page's work threw away (the pages drawn out of sight
// after the start, the documents read after it, a long document's rewrite, a page visit) only
// some seconds after the page has gone quiet, and until then the idle window holds it: some
// megabytes of the page's process. The program lets the page ask for a collection under this
// name (its engine switches).
//
// The page asks for one collection once the last of such work has ended: a collection asked
// after each step would be spent before the next step's garbage is made. A collection holds
// the page's thread, so it comes only in an idle period with room for it, never while a
// pointer is held down (a drag) or soon after a scroll, a key or a click, and not more often
// than a rate allows.

import { whenIdleWithRoom } from "./idle";

export const COLLECTOR_NAME = "qorvexCollectGarbage";

// A collection holds the page's thread for a time that grows with what the page holds: up to
// this much script heap, a few tens of milliseconds on a busy machine. A larger heap is left
// to the engine, which collects it a step at a time.
export const COLLECT_UP_TO_BYTES = 32 << 20;

// Each collection leaves a measure in the page's performance timeline for the benchmarks (they
// read the start's), and the timeline keeps what it is given for the page's life: once this
// many have gathered they are let go, so a long session keeps at most this many.
export const COLLECTIONS_KEPT = 64;
const COLLECTION_MEASURE = "qorvex:collection";

export interface GarbageTiming {
  // The person's last input is this far behind. The end of throw-away work needs no rest of
  // its own: a collection after it comes in the next idle period with room, so the start's
  // garbage is gone before the person's first visits rather than collected in their midst.
  restMs: number;
  // Collections are at least this far apart.
  everyMs: number;
  // The idle period a collection runs in has at least this long left.
  roomMs: number;
}

export const GARBAGE_TIMING: GarbageTiming = { restMs: 1000, everyMs: 5000, roomMs: 30 };

// What the person does, as the collection waits for it: `held` says whether a pointer is held
// down from now on (true), let go (false), or is as it was (undefined: a key, a wheel turn, a
// scroll).
export type PersonInput = (held?: boolean) => void;

export interface GarbageEnv {
  collector: (() => void) | undefined;
  // The script heap in use, in bytes, where the engine tells it.
  heapBytes: () => number | undefined;
  // Runs `work` in the page's next idle period, with the milliseconds left of it (Infinity
  // where the engine cannot say).
  idle: (work: (roomMs: number) => void) => void;
  now: () => number;
  // Runs `work` after `ms`; the returned function cancels it.
  later: (work: () => void, ms: number) => () => void;
  // Calls `input` on each of the person's inputs, from now on.
  watchInput: (input: PersonInput) => void;
}

export interface PageGarbage {
  // Some throw-away work has ended: a collection follows once the page rests.
  threwAway(): void;
  // Throw-away work has begun; no collection comes before the returned function is called,
  // which counts as `threwAway`.
  begin(): () => void;
  // `begin` for the time of `work`, however it ends; resolves to `work`'s result.
  during<T>(work: Promise<T>): Promise<T>;
}

const inputEvents: [string, boolean | undefined][] = [
  ["pointerdown", true],
  ["pointerup", false],
  ["pointercancel", false],
  // a drag whose release went to another window
  ["blur", false],
  ["keydown", undefined],
  ["wheel", undefined],
  // scroll events do not bubble: caught on the way down
  ["scroll", undefined],
];

function engineEnv(): GarbageEnv {
  const page = globalThis as { [COLLECTOR_NAME]?: unknown; performance?: { memory?: { usedJSHeapSize?: unknown } } };
  const collector = page[COLLECTOR_NAME];
  return {
    collector: typeof collector === "function" ? () => void collector() : undefined,
    heapBytes: () => {
      const used = page.performance?.memory?.usedJSHeapSize;
      return typeof used === "number" ? used : undefined;
    },
    idle: whenIdleWithRoom,
    now: () => performance.now(),
    later: (work, ms) => {
      const timer = setTimeout(work, ms);
      return () => clearTimeout(timer);
    },
    watchInput: (input) => {
      for (const [type, held] of inputEvents)
        window.addEventListener(type, () => input(held), { capture: true, passive: true });
    },
  };
}

export function createPageGarbage(env: GarbageEnv, timing: GarbageTiming = GARBAGE_TIMING): PageGarbage {
  const { collector } = env;
  let underWay = 0;
  let wanted = false;
  let held = false;
  let lastInput = -Infinity;
  let lastCollected = -Infinity;
  let cancelWait: (() => void) | null = null;
  let asked = false;

  const collect = () => {
    const used = env.heapBytes();
    wanted = false;
    if (used === undefined || used > COLLECT_UP_TO_BYTES || !collector) return;
    const began = env.now();
    try {
      collector();
    } catch {
      return;
    }
    lastCollected = env.now();
    // What the collection held the page for, for the benchmarks to read.
    if (performance.getEntriesByName(COLLECTION_MEASURE, "measure").length >= COLLECTIONS_KEPT) performance.clearMeasures(COLLECTION_MEASURE);
    performance.measure(COLLECTION_MEASURE, { start: began, end: lastCollected, detail: { heapBytes: used } });
  };

  // When the person has rested and the rate allows the next collection.
  const dueAt = () => Math.max(lastInput + timing.restMs, lastCollected + timing.everyMs);

  // Waits for the page to rest, then for an idle period with room; anything that happens
  // meanwhile is looked at again when the wait ends.
  const plan = () => {
    cancelWait?.();
    cancelWait = null;
    if (!wanted || underWay > 0 || held || asked) return;
    const wait = dueAt() - env.now();
    if (wait > 0) {
      cancelWait = env.later(() => {
        cancelWait = null;
        plan();
      }, wait);
      return;
    }
    asked = true;
    env.idle((roomMs) => {
      asked = false;
      const rested = dueAt() <= env.now();
      if (wanted && underWay === 0 && !held && rested && roomMs >= timing.roomMs) collect();
      else plan();
    });
  };

  const threwAway = () => {
    if (!collector) return;
    wanted = true;
    plan();
  };

  if (collector)
    env.watchInput((nowHeld) => {
      lastInput = env.now();
      if (nowHeld !== undefined) held = nowHeld;
      plan();
    });

  const begin = () => {
    if (!collector) return () => {};
    underWay += 1;
    cancelWait?.();
    cancelWait = null;
    let ended = false;
    return () => {
      if (ended) return;
      ended = true;
      underWay -= 1;
      threwAway();
    };
  };

  return {
    threwAway,
    begin,
    during: (work) => {
      const end = begin();
      return work.finally(end);
    },
  };
}

let shared: PageGarbage | null = null;

// The page's own, made when first asked for.
export function pageGarbage(): PageGarbage {
  shared ??= createPageGarbage(engineEnv());
  return shared;
}
