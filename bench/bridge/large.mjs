// A start's document load (kv_load_all over the documents of 10,000 tasks, 1,000 notes and a
// year of days, as bench/scale writes them) answered both ways the page can take it, in turn:
// inside the web channel's message, parsed as the page parsed it there, and behind a ticket
// read from the program's ipc scheme and parsed once. Prints, per way, the median from the
// call to the parsed value, the page thread's long tasks (50 ms and more) in that time, summed,
// and the longest, with the per-round ratio ticket ÷ channel. QORVEX_BENCH_RUNS rounds (8).
import { rmSync } from "node:fs";
import { CdpSession, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { writeProfile } from "../scale/profiles.mjs";
import { median } from "../median.mjs";

const runs = Number(process.env.QORVEX_BENCH_RUNS ?? 8);
const home = writeProfile({ name: "10,000 tasks", tasks: 10000, notes: 1000, days: 365 });
const display = await startDisplay();
const program = await startProgram({ display: display.display, home });

// One load; resolves to {ms, longSum, longest, length}.
const load = (page, collects) =>
  page.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => new Promise((resolve) => {
    const id = 2e9 + Math.floor(Math.random() * 1e6);
    const long = [];
    const observer = new PerformanceObserver((list) => long.push(...list.getEntries().map((e) => e.duration)));
    observer.observe({ type: "longtask" });
    const begun = performance.now();
    const done = (value) => {
      const ms = performance.now() - begun;
      // The long tasks of the load are reported after they end.
      setTimeout(() => {
        observer.disconnect();
        resolve(JSON.stringify({ ms, longSum: long.reduce((a, b) => a + b, 0), longest: Math.max(0, ...long), length: Object.keys(value).length }));
      }, 200);
    };
    native.reply.connect((rid, ok, payload) => { if (rid === id) done(JSON.parse(payload)); });
    native.ticketed?.connect((rid, ticket) => {
      if (rid !== id) return;
      const request = new XMLHttpRequest();
      request.open("GET", "ipc://localhost/" + ticket);
      request.onload = () => done(JSON.parse(request.responseText));
      request.send();
    });
    native.invoke(id, "kv_load_all", "{}", ${collects});
  }))`).then(JSON.parse);

try {
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), 120000);
  const page = await CdpSession.open(target);
  await page.waitFor(`performance.getEntriesByName("qorvex:services").length > 0`, 120000);
  const ways = { channel: [], ticket: [] };
  for (let i = 0; i < runs; i++) {
    // Alternate which goes first, so that neither always follows the other's garbage.
    for (const way of i % 2 ? ["ticket", "channel"] : ["channel", "ticket"]) ways[way].push(await load(page, way === "ticket"));
  }
  console.log(`kv_load_all of 10,000 tasks' documents, ${runs} rounds each, medians (ms):`);
  for (const [way, samples] of Object.entries(ways)) {
    console.log(`  ${way.padEnd(8)} call to value ${median(samples.map((s) => s.ms)).toFixed(0).padStart(6)}` +
      `  long tasks ${median(samples.map((s) => s.longSum)).toFixed(0).padStart(6)}` +
      `  longest ${median(samples.map((s) => s.longest)).toFixed(0).padStart(6)}`);
  }
  const ratio = (field) => median(ways.ticket.map((s, i) => s[field] / Math.max(1, ways.channel[i][field]))).toFixed(2);
  console.log(`  ticket ÷ channel, per round: call to value ${ratio("ms")}x, long tasks ${ratio("longSum")}x, longest ${ratio("longest")}x`);
  page.close();
} finally {
  await program.stop();
  display.stop();
  rmSync(home, { recursive: true, force: true });
}
