// What a page's first visit does that a later one does not, by the engine's own trace: starts
// the program on a set-up home, waits as bench/startup does before its visits, then traces
// each page's first visit and later ones (the pages in bench/startup's order, Today between
// them) and prints, for each page, the page thread's own time by what the engine did, first
// visit beside the median later one. Several starts: each kind's figure is the median of the
// starts'. Tracing slows the page a little: compare the columns, not the absolute times.
// The time is the thread's own clock, which stops while the machine runs other programs, so a
// busy machine reads about as a quiet one does; "length" is the visit's time on the wall
// clock, and "in all" the thread's time over every kind, with the median of the starts' own
// first/later ratios beside it.
//
//   QORVEX_VISIT_TRACE_STARTS (default 3): starts
//   QORVEX_VISIT_TRACE_PAGES (default all): pages to print, comma-separated
//   QORVEX_VISIT_TRACE_OUT=FILE: also writes the first start's trace, for the DevTools
//   QORVEX_VISIT_TRACE_EVENTS=1: the time by the engine's own event names instead of by kind
//   QORVEX_VISIT_TRACE_CLOCK=wall: every time on the wall clock
import { writeFileSync } from "node:fs";
import { programPath, startDisplay } from "../../tests/e2e/lib/program.mjs";
import { sectionVisitScript } from "./sectionVisit.mjs";
import { median } from "../median.mjs";
import { pageTimeByVisit, runTracedVisits } from "./tracedVisits.mjs";

const starts = Math.max(1, Number(process.env.QORVEX_VISIT_TRACE_STARTS ?? 3));
const sections = ["tasks", "calendar", "focus", "habits", "notes", "statistics", "settings"];
const shownPages = process.env.QORVEX_VISIT_TRACE_PAGES?.split(",") ?? sections;
const outFile = process.env.QORVEX_VISIT_TRACE_OUT;
const byEvent = process.env.QORVEX_VISIT_TRACE_EVENTS === "1";
const wallClock = process.env.QORVEX_VISIT_TRACE_CLOCK === "wall";
const laterVisits = 3;
const categories = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "blink.user_timing",
  "v8",
  "disabled-by-default-v8.compile",
  "disabled-by-default-v8.gc",
  "loading",
  "toplevel",
];

// Each visit is marked in the page from the click to the frame after the page is shown.
const visitScript = `(async () => {
  ${sectionVisitScript}
  async function visit(section, name) {
    performance.mark("visit-start:" + name);
    await openSection(section);
    await frame();
    performance.mark("visit-end:" + name);
    await new Promise((r) => setTimeout(r, 300));
  }
  const sections = ${JSON.stringify(sections)};
  for (const section of sections) await visit(section, section + "/first");
  await visit("today", "today");
  for (let round = 0; round < ${laterVisits}; round++) {
    for (const section of sections) {
      await visit(section, section + "/later" + round);
      await visit("today", "today");
    }
  }
  return "done";
})()`;

async function traceVisits(display) {
  const { events } = await runTracedVisits({ display, path: programPath, script: visitScript, categories });
  return events;
}

function kindOf(e) {
  const name = e.name;
  if (name === "v8.compileModule" || name === "v8.compile" || name === "V8.CompileCode" || name === "v8.parseOnBackground") return "compile";
  if (name.startsWith("V8.CompileLazy") || name === "V8.ParseFunction" || name === "V8.Compile" || name.startsWith("V8.CompileIgnition")) return "compile lazily";
  if (name.startsWith("V8.Optimiz") || name.startsWith("V8.Turbofan") || name === "V8.OptimizeCode" || name.includes("Concurrent")) return "optimise";
  if (name === "v8.evaluateModule" || name === "EvaluateScript") return "run modules";
  if (name === "UpdateLayoutTree" || name === "ParseAuthorStyleSheet" || name === "ScheduleStyleRecalculation") return `style${name === "ParseAuthorStyleSheet" ? " sheet" : ""}`;
  if (name === "Layout" || name === "UpdateLayout") return "layout";
  if (name === "Paint" || name === "PrePaint" || name === "UpdateLayerTree" || name === "CompositeLayers" || name === "Layerize") return "paint";
  if (name.includes("GC") || name.startsWith("V8.GC") || name === "BlinkGC.AtomicPhase") return "garbage collection";
  if (name === "ResourceSendRequest" || name === "ResourceReceiveResponse" || name.startsWith("WebURLLoader")) return "loading";
  if (name.startsWith("Font") || name.includes("Shap") || name.includes("font")) return "fonts";
  if (name === "FunctionCall" || name === "TimerFire" || name === "FireAnimationFrame" || name === "EventDispatch" || name === "V8.Execute" || name === "RunMicrotasks") return "script";
  return "other";
}

// The page thread's own time by kind within each marked visit.
const visitsOf = (events) => pageTimeByVisit(events, (e) => (byEvent ? e.name : kindOf(e)), { wallClock });

const display = await startDisplay();
const traced = [];
try {
  for (let i = 0; i < starts; i++) {
    const events = await traceVisits(display.display);
    if (i === 0 && outFile) writeFileSync(outFile, JSON.stringify({ traceEvents: events }));
    traced.push(visitsOf(events));
  }
} finally {
  display.stop();
}

console.log(
  `the page thread's own time (${wallClock ? "wall clock" : "the thread's clock"}) in each visit, click to the frame after it, ` +
    `median of ${starts} starts (ms): first visit / later visit`,
);
for (const section of shownPages) {
  const first = traced.map((t) => t[`${section}/first`]);
  const later = traced.map((t) => {
    const visits = [...Array(laterVisits).keys()].map((r) => t[`${section}/later${r}`]);
    const kinds = new Set(visits.flatMap((v) => Object.keys(v)));
    return Object.fromEntries([...kinds].map((k) => [k, median(visits.map((v) => v[k] ?? 0))]));
  });
  const kinds = [...new Set([...first, ...later].flatMap((v) => Object.keys(v)))];
  const at = (list, kind) => median(list.map((v) => v[kind] ?? 0));
  const parts = kinds
    .filter((k) => k !== "length" && k !== "in all" && Math.max(at(first, k), at(later, k)) >= 0.5)
    .sort((a, b) => at(first, b) - at(first, a))
    .map((k) => `${k} ${at(first, k).toFixed(1)} / ${at(later, k).toFixed(1)}`);
  const ratio = median(first.map((v, i) => v["in all"] / later[i]["in all"]));
  console.log(
    `  ${section.padEnd(11)} length ${at(first, "length").toFixed(1)} / ${at(later, "length").toFixed(1)}, ` +
      `in all ${at(first, "in all").toFixed(1)} / ${at(later, "in all").toFixed(1)} (${ratio.toFixed(2)}x): ${parts.join(", ")}`,
  );
}
