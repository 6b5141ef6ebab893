import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { sleep, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";
import { startTracing } from "./tracing.mjs";

// The DevTools address of the program's engine as a whole, where its trace is asked for.
const browserSocket = async (port) => (await (await fetch(`http://127.0.0.1:${port}/json/version`)).json()).webSocketDebuggerUrl;

// Starts the program at `path` on a set-up home, waits `waitMs` after the page is ready (a
// person looks at the first screen a moment before choosing a page), and runs `script` in the
// page, the engine's trace of `categories` taken meanwhile (none without them): {result: the
// script's value, events: the trace's events or null}.
export async function runTracedVisits({ display, path, script, categories = null, waitMs = 1500 }) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-traced-visits-home-"));
  completeSetup(home);
  const program = await startProgram({ display, path, home });
  try {
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), 30000);
    const page = await CdpSession.open(target);
    const browser = categories ? await CdpSession.open({ webSocketDebuggerUrl: await browserSocket(program.debugPort) }) : null;
    try {
      await page.waitFor(`performance.getEntriesByName("qorvex:ready").length > 0`, 20000);
      await sleep(waitMs);
      const stopTracing = browser ? await startTracing(browser, categories) : null;
      const result = await page.evaluate(script);
      return { result, events: stopTracing ? await stopTracing() : null };
    } finally {
      browser?.close();
      page.close();
    }
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

// The page thread's own time (an event's time less its children's) within each visit the page
// marked with "visit-start:NAME" and "visit-end:NAME", added up by `keyOf(event)`:
// {NAME: {length: the visit's wall time, "in all": the thread's time, [key]: its time}} in ms.
// The time is the thread's clock unless `wallClock`; an event without the thread's clock (an
// instant's span) counts its wall time.
export function pageTimeByVisit(events, keyOf, { wallClock = false } = {}) {
  const threadNames = new Map(
    events.filter((e) => e.ph === "M" && e.name === "thread_name").map((e) => [`${e.pid}/${e.tid}`, e.args.name]),
  );
  const marks = events.filter((e) => e.cat?.includes("blink.user_timing") && /^visit-(start|end):/.test(e.name));
  const page = marks[0];
  if (!page) throw new Error("the trace holds no visit marks");
  const onPage = (e) => e.pid === page.pid && threadNames.get(`${e.pid}/${e.tid}`) === "CrRendererMain";
  const spans = events.filter((e) => onPage(e) && e.ph === "X").sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const own = [];
  const stack = [];
  for (const e of spans) {
    while (stack.length && stack.at(-1).end <= e.ts) stack.pop();
    const ms = ((wallClock ? e.dur : e.tdur ?? e.dur) ?? 0) / 1000;
    const entry = { ts: e.ts, key: keyOf(e), ms };
    if (stack.length) stack.at(-1).entry.ms -= entry.ms;
    own.push(entry);
    stack.push({ end: e.ts + (e.dur ?? 0), entry });
  }
  const windows = new Map();
  for (const m of marks) {
    const [edge, name] = m.name.split(/:(.*)/s);
    const w = windows.get(name) ?? {};
    if (edge === "visit-start") w.from = m.ts;
    else w.to = m.ts;
    windows.set(name, w);
  }
  const byVisit = {};
  for (const [name, { from, to }] of windows) {
    const keys = { length: (to - from) / 1000, "in all": 0 };
    for (const entry of own) {
      if (entry.ts < from || entry.ts >= to) continue;
      keys[entry.key] = (keys[entry.key] ?? 0) + entry.ms;
      keys["in all"] += entry.ms;
    }
    byVisit[name] = keys;
  }
  return byVisit;
}
