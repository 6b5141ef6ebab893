// What the window's thread of the program does while its page starts, beside the React
// floor's (bench/startup/startup.mjs): both started with QORVEX_MAIN_THREAD_TRACE, which has
// them write each event that held that thread over a millisecond, each file the page asked for
// and each of its calls (src/shell/main_thread_trace.h). Per start, between the steps of the
// start, how long each step took and for how much of it the thread was busy, the files and
// calls it served and for how long; the median of QORVEX_BENCH_RUNS starts (5) after a
// warm-up start, the program and the floor in turn. The engine's own work for the page runs on
// this thread too: a step that is long while the thread is idle waits for something else (the
// page's process, the display). Before the event loop the thread runs the set-up outside any
// event, so there the step's length is the set-up's own time. QORVEX_TRACE_HOME=set-up starts
// the program on a set-up home;
// QORVEX_TRACE_TIMELINE=1 also prints every traced line of the last start, beside the page's
// marks, in ms since the process started.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { programPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";
import { floorPath, watchWindow } from "./windowWatch.mjs";
import { reactFloorScript } from "./reactFloor.mjs";
import { median } from "../median.mjs";

const runs = Math.max(1, Number(process.env.QORVEX_BENCH_RUNS ?? 5));
const setUp = process.env.QORVEX_TRACE_HOME === "set-up";
const timeline = process.env.QORVEX_TRACE_TIMELINE === "1";

// One start: the traced lines and the page's marks as times since the process started.
async function tracedStart(display, { title, path, args = [], env = {}, scheme, report }) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-bench-home-"));
  if (setUp && title === "Qorvex") completeSetup(home);
  const watched = watchWindow(display, title);
  await sleep(100);
  const program = await startProgram({ display, path, args, home, env: { ...env, QORVEX_MAIN_THREAD_TRACE: "1" } });
  try {
    const seen = await watched;
    const page = await CdpSession.open(await waitForPage(program.debugPort, (t) => t.url.startsWith(`${scheme}://localhost/`), 10000));
    try {
      await page.waitFor(`performance.getEntriesByName("qorvex:${report}").length > 0`, 20000);
      const [origin, marks] = JSON.parse(
        await page.evaluate(`JSON.stringify([performance.timeOrigin, performance.getEntriesByType("mark").map((m) => [m.name, m.startTime])])`),
      );
      const at = (ms) => ms - program.started;
      const lines = [];
      for (const line of program.output().split("\n")) {
        const span = line.match(/^main-thread (\S+) span (\S+) (.*)$/);
        const mark = line.match(/^main-thread (\S+) mark (.*)$/);
        if (span) lines.push({ at: at(Number(span[1])), took: Number(span[2]), what: span[3].replace(/\w+:\/\/localhost/, "") });
        else if (mark) lines.push({ at: at(Number(mark[1])), took: 0, what: mark[2] });
      }
      const steps = Object.fromEntries(marks.map(([name, t]) => [name.replace(/^qorvex:/, ""), at(origin + t)]));
      return { lines, steps: { ...steps, navigation: at(origin), visible: at(seen.viewable), painted: at(seen.painted) } };
    } finally {
      page.close();
    }
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const stepOf = (lines, what) => lines.find((l) => l.what === what)?.at;
// The start's steps, from the process's start to the window's first picture.
function figures({ lines, steps }, report) {
  const firstFile = lines.find((l) => l.what.startsWith("file "))?.at;
  const bounds = [
    ["start to page load", 0, stepOf(lines, "page load started")],
    ["page load to event loop", stepOf(lines, "page load started"), stepOf(lines, "event loop")],
    ["event loop to first file", stepOf(lines, "event loop"), firstFile],
    ["first file to page's boot", firstFile, steps.boot],
    ["boot to the page's report", steps.boot, steps[report]],
    ["report to first picture", steps[report], steps.painted],
  ];
  const out = {};
  for (const [name, from, to] of bounds) {
    // Outermost events only: a file or a call is served inside one.
    const busy = lines.filter((l) => l.what.startsWith("event ") && l.at >= from && l.at < to).reduce((sum, l) => sum + l.took, 0);
    out[name] = [to - from, busy];
  }
  for (const [kind, prefix] of [["files", "file "], ["calls", "call "]]) {
    const served = lines.filter((l) => l.what.startsWith(prefix) && l.at < steps.painted);
    out[kind] = [served.length, served.reduce((sum, l) => sum + l.took, 0), Math.max(0, ...served.map((l) => l.took))];
  }
  return out;
}

const script = await reactFloorScript();
const subjects = {
  "React floor": { title: "Floor", path: floorPath, args: ["--show-when-ready", "--script", script], env: { QT_QUICK_BACKEND: "software" }, scheme: "floor", report: "ready" },
  program: { title: "Qorvex", path: programPath, scheme: "qorvex", report: "shown" },
};
const results = Object.fromEntries(Object.keys(subjects).map((name) => [name, []]));
const display = await startDisplay();
let last = {};
try {
  for (let i = 0; i <= runs; i++) {
    const order = i % 2 === 0 ? Object.keys(subjects) : Object.keys(subjects).reverse();
    for (const name of order) {
      const run = await tracedStart(display.display, subjects[name]);
      if (i > 0) results[name].push(figures(run, subjects[name].report));
      last[name] = run;
    }
  }
} finally {
  display.stop();
  rmSync(dirname(script), { recursive: true, force: true });
}

console.log(`the window's thread during the start, ${setUp ? "set-up" : "new"} home, median of ${runs} starts (ms: the step's length / the thread busy in events over 1 ms):`);
const names = Object.keys(subjects);
console.log(`  ${"".padEnd(30)}${names.map((n) => n.padStart(20)).join("")}`);
for (const step of Object.keys(results.program[0])) {
  const cell = (name) => {
    const values = results[name].map((r) => r[step]);
    return values[0].map((_, i) => median(values.map((v) => v[i])).toFixed(step === "files" || step === "calls" ? (i === 0 ? 0 : 1) : 0)).join(" / ");
  };
  console.log(`  ${step.padEnd(30)}${names.map((n) => cell(n).padStart(20)).join("")}`);
}
console.log("  (files and calls: how many before the first picture / the thread's time serving them / the longest)");
if (timeline) {
  for (const name of names) {
    console.log(`${name}, the last start:`);
    const marks = Object.entries(last[name].steps).map(([what, at]) => ({ at, took: 0, what: `page: ${what}` }));
    for (const l of [...last[name].lines, ...marks].sort((a, b) => a.at - b.at))
      console.log(`  ${l.at.toFixed(1).padStart(8)} ${l.took ? `${l.took.toFixed(2).padStart(7)} ` : "        "}${l.what}`);
  }
}
