// What a page switch costs the page thread by where it leaves from: starts the program on a
// set-up home, visits every page once, then switches between pairs of pages several times
// (each pair's first page shown and left to settle, the switch to its second page traced)
// and prints each pair's median of the page thread's own time by the engine's event names.
//
//   QORVEX_LEAVE_TRACE_PAIRS (default today>settings,statistics>settings,today>tasks,
//     statistics>tasks,statistics>today,notes>settings): the switches, from>to
//   QORVEX_LEAVE_TRACE_ROUNDS (default 6): switches of each pair
//   QORVEX_LEAVE_TRACE_PROGRAM: the program to start (the build's by default)
//   QORVEX_LEAVE_TRACE_STARTS (default 1): starts, each switch's figures the median over all
//   QORVEX_LEAVE_TRACE_UNTRACED=1: no trace, only the switches' times in the page (laid out /
//     to the frame after it), as bench/startup times a visit
//   QORVEX_LEAVE_TRACE_OUT=FILE: also writes the trace, for the DevTools
import { writeFileSync } from "node:fs";
import { programPath, startDisplay } from "../../tests/e2e/lib/program.mjs";
import { sectionVisitScript } from "./sectionVisit.mjs";
import { median } from "../median.mjs";
import { pageTimeByVisit, runTracedVisits } from "./tracedVisits.mjs";

const pairs = (
  process.env.QORVEX_LEAVE_TRACE_PAIRS ??
  "today>settings,statistics>settings,today>tasks,statistics>tasks,statistics>today,notes>settings"
)
  .split(",")
  .map((path) => path.split(">"));
const rounds = Math.max(1, Number(process.env.QORVEX_LEAVE_TRACE_ROUNDS ?? 6));
const program = process.env.QORVEX_LEAVE_TRACE_PROGRAM ?? programPath;
const outFile = process.env.QORVEX_LEAVE_TRACE_OUT;
const traced = process.env.QORVEX_LEAVE_TRACE_UNTRACED !== "1";
const starts = Math.max(1, Number(process.env.QORVEX_LEAVE_TRACE_STARTS ?? 1));
const sections = ["tasks", "calendar", "focus", "habits", "notes", "statistics", "settings"];
const categories = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "blink.user_timing",
  "v8",
  "disabled-by-default-v8.gc",
  "blink",
  "toplevel",
];

const switchScript = `(async () => {
  ${sectionVisitScript}
  const settle = () => new Promise((r) => setTimeout(r, 300));
  let shown = "today";
  const show = async (section) => { await openSection(section); await frame(); await settle(); shown = section; };
  for (const section of ${JSON.stringify(sections)}) await show(section);
  const timed = {};
  for (let round = 0; round < ${rounds}; round++) {
    for (const path of ${JSON.stringify(pairs)}) {
      // A switch's first page is opened afresh, from another page if it is the one shown.
      if (shown === path[0]) await show(path[0] === "today" ? "tasks" : "today");
      for (const section of path.slice(0, -1)) await show(section);
      const name = path.join(">") + "/" + round;
      const t0 = performance.now();
      performance.mark("visit-start:" + name);
      await openSection(path.at(-1));
      const work = performance.now() - t0;
      await frame();
      performance.mark("visit-end:" + name);
      timed[name] = [work, performance.now() - t0];
      await settle();
      shown = path.at(-1);
    }
  }
  return JSON.stringify(timed);
})()`;

async function traceSwitches(display) {
  const run = await runTracedVisits({ display, path: program, script: switchScript, categories: traced ? categories : null });
  return { timed: JSON.parse(run.result), events: run.events };
}

const display = await startDisplay();
const switches = {};
const timed = {};
try {
  for (let start = 0; start < starts; start++) {
    const { timed: times, events } = await traceSwitches(display.display);
    if (events && start === 0 && outFile) writeFileSync(outFile, JSON.stringify({ traceEvents: events }));
    const byName = events ? pageTimeByVisit(events, (e) => e.name) : {};
    for (const [name, value] of Object.entries(times)) {
      const key = name.replace(/\/\d+$/, "");
      (timed[key] ??= []).push(value);
      if (byName[name]) (switches[key] ??= []).push(byName[name]);
    }
  }
} finally {
  display.stop();
}

console.log(`each switch in the page, click to laid out / to the frame after it, median of ${starts * rounds} (ms)`);
for (const path of pairs) {
  const list = timed[path.join(">")];
  console.log(`  ${path.join(">").padEnd(30)} ${median(list.map((v) => v[0])).toFixed(1)} / ${median(list.map((v) => v[1])).toFixed(1)}`);
}
if (!traced) process.exit(0);
console.log(`the page thread's own time (its clock) in each switch, click to the frame after it, median of ${starts * rounds} (ms)`);
for (const path of pairs) {
  const list = switches[path.join(">")];
  const names = [...new Set(list.flatMap((v) => Object.keys(v)))];
  const at = (name) => median(list.map((v) => v[name] ?? 0));
  const parts = names
    .filter((n) => n !== "length" && n !== "in all" && at(n) >= 0.2)
    .sort((a, b) => at(b) - at(a))
    .map((n) => `${n} ${at(n).toFixed(1)}`);
  console.log(`  ${path.join(">").padEnd(30)} length ${at("length").toFixed(1)}, in all ${at("in all").toFixed(1)}: ${parts.join(", ")}`);
}
