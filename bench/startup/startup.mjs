// Cold start of the program next to the floors: the least a program of its kind does to show
// a page (startup-floor: one web engine window shown at once, its page from a custom scheme,
// a web channel). Runs them alternately on one display, round after round (the first round
// is a warm-up and is discarded), and prints the time from start to the window becoming
// visible and to its first drawn content, and the program's figures as a multiple of a
// floor's: the headline is the median of the rounds' own ratios, since the runs of one round
// are measured a moment apart and suffer alike from the machine's load. The program starts
// twice per round: on a new home (the setup's first screen) and on a home whose setup is done
// (the opening section, as most starts are). Where OpenGL is drawn by the processor the
// program draws its windows with the software scene, so the floor drawn that way is the one
// it is compared with first; the floor as it comes is printed beside it. Two more floors show
// their window as the program must (drawn off screen, shown when the page reports ready two
// frames after drawing): one whose page is a plain heading, and the React floor, whose page
// renders one heading with React from a module script. The program against the React floor is
// what its own start costs. Then, on a set-up home, each page is visited: its first visit and
// a few later ones, and last the private memory of each process tree once idle.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { programPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";
import { sectionVisitScript } from "./sectionVisit.mjs";
import { idleTimes, mib, treePrivateKiB } from "./memoryMap.mjs";
import { floorPath, watchWindow } from "./windowWatch.mjs";
import { reactFloorScript } from "./reactFloor.mjs";
import { median } from "../median.mjs";
import { runTracedVisits } from "./tracedVisits.mjs";

const runs = Math.max(1, Number(process.env.QORVEX_BENCH_RUNS ?? 15));

// The start sequence marks its steps in the page ("qorvex:<step>"); read once the window
// shows, as times since the process started.
const pageSteps = ["boot", "start", "documents", "first-screen", "rendered", "shown", "journal", "stores", "wired", "identity", "services", "ready"];
async function pageMarks(program, scheme) {
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith(`${scheme}://localhost/`), 5000);
  const page = await CdpSession.open(target);
  try {
    const text = await page.evaluate(
      `JSON.stringify([performance.timeOrigin, performance.getEntriesByType("mark").map((m) => [m.name, m.startTime])])`,
    );
    const [origin, marks] = JSON.parse(text);
    const steps = { navigation: Math.round(origin - program.started) };
    for (const [name, at] of marks) steps[name.replace(/^qorvex:/, "")] = Math.round(origin + at - program.started);
    return steps;
  } finally {
    page.close();
  }
}

// Whether the program chose the software scene: it says so once in its log.
function drewWithSoftwareScene(home) {
  try {
    const log = readFileSync(join(home, ".config/uz.qorvex.companion/Diagnostics/qorvex.log"), "utf8");
    return /draw their pages without it/.test(log);
  } catch {
    return false;
  }
}

// Visits each page on a running program whose setup is done: first every page in turn (its
// code not asked for by the visit before), then every page again, `laterRounds` times over. A
// visit is timed in the page twice over, both from the click on the sidebar's row: to the
// page's content in the document and laid out (the page's own work: script, style and
// layout), and to the frame after that. The second moves in steps of a display frame with the
// moment of the click, so a one-frame difference can read as twice the time; the first has no
// such steps. Returns {section: [[first work, first frame], [later work, later frame]]} in ms,
// the later visit the median of that start's later visits: one later visit alone varies with
// the machine's load about as much as the first and later visits differ.
// A first visit leaves the page before it in the list (Today for the first page), a later one
// leaves Today, and leaving a page is part of the visit: a page whose first visit leaves a page
// dearer to take down than Today reads slower on its first visit for that alone. With
// `fromBefore`, each page is also visited again from the page before it, as on its first visit,
// and its entry gets a third pair, the median of those visits.
const visitedSections = ["tasks", "calendar", "focus", "habits", "notes", "statistics", "settings"];
const visitScript = (sections, laterRounds, fromBefore = false) => `(async () => {
  ${sectionVisitScript}
  const settle = () => new Promise((r) => setTimeout(r, 300));
  async function visit(section) {
    const t0 = performance.now();
    await openSection(section);
    const work = performance.now() - t0;
    await frame();
    const drawn = performance.now() - t0;
    await settle();
    return [work, drawn];
  }
  const times = {};
  const later = {};
  // The rehearsals each page had before its first visit, by how long each took to draw.
  const rehearsed = {};
  for (const section of ${JSON.stringify(sections)}) {
    rehearsed[section] = performance.getEntriesByName("qorvex:rehearsed:" + section).map((m) => m.detail?.drawMs ?? null);
    times[section] = [await visit(section)];
  }
  await visit("today");
  for (let round = 0; round < ${laterRounds}; round++) {
    for (const section of ${JSON.stringify(sections)}) {
      (later[section] ??= []).push(await visit(section));
      await visit("today");
    }
  }
  const before = {};
  if (${fromBefore}) {
    // The pages in the list's order from Today, as their first visits went: each visit leaves
    // the page the one before it opened.
    for (let round = 0; round < ${laterRounds}; round++) {
      for (const section of ${JSON.stringify(sections)}) (before[section] ??= []).push(await visit(section));
      await visit("today");
    }
  }
  const middle = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  for (const section of ${JSON.stringify(sections)}) {
    times[section].push([0, 1].map((i) => middle(later[section].map((v) => v[i]))));
    if (before[section]) times[section].push([0, 1].map((i) => middle(before[section].map((v) => v[i]))));
  }
  return JSON.stringify({ ...times, rehearsed });
})()`;

async function pageVisits(display, path) {
  const script = visitScript(visitedSections, laterVisits, visitsFromBefore);
  return JSON.parse((await runTracedVisits({ display, path, script, waitMs: lookMs })).result);
}

async function coldStart(display, { title, path, args, setUp, env, marks }, measureMemory) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-bench-home-"));
  if (setUp) completeSetup(home);
  const watched = watchWindow(display, title);
  await sleep(100);  // the watcher is connected and looking before the program starts
  const program = await startProgram({ display, path, args, home, env });
  try {
    const seen = await watched;
    const steps = marks ? await pageMarks(program, marks) : {};
    const software = title === "Qorvex" && drewWithSoftwareScene(home);
    const memory = measureMemory ? await memoryReadings(program.proc.pid) : null;
    return {
      visible: seen.viewable - program.started,
      painted: seen.painted - program.started,
      blankFirst: seen.firstPicture === "one-colour",
      memory,
      steps,
      software,
    };
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

// Idle memory is read at each of `idleTimes` after the window showed: by default at 5 s, while
// the engine may still hold the start's garbage, and at 15 s, once its own delayed collection
// has had time to run (QORVEX_BENCH_IDLE_MS=5000,15000).
async function memoryReadings(pid) {
  const readings = [];
  let waited = 0;
  for (const at of idleTimes) {
    await sleep(at - waited);
    waited = at;
    readings.push({ at, ...treePrivateKiB(pid) });
  }
  return readings;
}


const reactScript = await reactFloorScript();
const subjects = {
  "floor, software scene": { title: "Floor", path: floorPath, env: { QT_QUICK_BACKEND: "software" } },
  "floor, OpenGL": { title: "Floor", path: floorPath },
  "floor, software, shown when ready": {
    title: "Floor",
    path: floorPath,
    args: ["--show-when-ready"],
    env: { QT_QUICK_BACKEND: "software" },
  },
  "React floor": {
    title: "Floor",
    path: floorPath,
    args: ["--show-when-ready", "--script", reactScript],
    env: { QT_QUICK_BACKEND: "software" },
    marks: "floor",
  },
  program: { title: "Qorvex", path: programPath, marks: "qorvex" },
  "program, set up": { title: "Qorvex", path: programPath, setUp: true, marks: "qorvex" },
};
// QORVEX_BENCH_BASE=BINARY: another build of the program (the base of a change) starts in the
// same rounds, so a change is judged by ratios taken a moment apart rather than by two runs
// of the benchmark under different loads.
const baseProgram = process.env.QORVEX_BENCH_BASE;
if (baseProgram) {
  subjects["base program"] = { title: "Qorvex", path: baseProgram, marks: "qorvex" };
  subjects["base program, set up"] = { title: "Qorvex", path: baseProgram, setUp: true, marks: "qorvex" };
}
// Idle private memory is read in the last round, at each of `idleTimes` after the window showed.
const measured = new Set(["floor, software scene", "React floor", "program", "program, set up"]);
if (baseProgram) for (const name of ["base program", "base program, set up"]) measured.add(name);
const names = Object.keys(subjects);
const results = Object.fromEntries(names.map((name) => [name, []]));
// Each start gives one first visit of each page; its later visits are the median of these.
// With a base build, its starts alternate with the program's, so that each pair of starts is
// made a moment apart.
const visitRounds = Number(process.env.QORVEX_BENCH_VISIT_RUNS ?? 7);
const laterVisits = Math.max(1, Number(process.env.QORVEX_BENCH_LATER_VISITS ?? 3));
// QORVEX_BENCH_VISIT_FROM_BEFORE=1: each page is also visited again from the page its first
// visit left, and its first visit is set against those too.
const visitsFromBefore = process.env.QORVEX_BENCH_VISIT_FROM_BEFORE === "1";
// QORVEX_BENCH_VISIT_AFTER_MS: how long after ready the first page is chosen (1,500 ms).
const lookMs = Number(process.env.QORVEX_BENCH_VISIT_AFTER_MS ?? 1500);
const visitedPrograms = baseProgram ? { program: programPath, "base program": baseProgram } : { program: programPath };
const visits = Object.fromEntries(Object.keys(visitedPrograms).map((name) => [name, []]));
const memory = {};
const display = await startDisplay();
try {
  // Round 0 warms the disk cache and the engine's own files up; it is not counted.
  for (let i = 0; i <= runs; i++) {
    // Alternating which one goes first keeps a slow moment from favouring one.
    const order = i % 2 === 0 ? names : [...names].reverse();
    for (const name of order) {
      const last = i === runs && measured.has(name);
      const run = await coldStart(display.display, subjects[name], last);
      if (i > 0) results[name].push(run);
      if (last) memory[name] = run.memory;
    }
  }
  for (let i = 0; i < visitRounds; i++) {
    const order = i % 2 === 0 ? Object.keys(visitedPrograms) : Object.keys(visitedPrograms).reverse();
    for (const name of order) visits[name].push(await pageVisits(display.display, visitedPrograms[name]));
  }
} finally {
  display.stop();
  rmSync(dirname(reactScript), { recursive: true, force: true });
}

const programs = names.filter((n) => subjects[n].title === "Qorvex");
const floors = ["floor, software scene", "floor, OpenGL"];
// The floor drawn the way the program drew its windows in most of its starts.
const programRuns = programs.flatMap((name) => results[name]);
const software = programRuns.filter((r) => r.software).length * 2 > programRuns.length;
const likeFloor = software ? "floor, software scene" : "floor, OpenGL";

const figure = (name, key) => median(results[name].map((r) => r[key]));
const row = (label, ...cells) =>
  console.log(`  ${label.padEnd(54)}${cells.map((c, i) => String(c).padStart(i === 0 ? 10 : 14)).join(" ")}`);
// The median of the rounds' own ratios: the headline figure.
const roundRatio = (name, floor, key) =>
  `${median(results[name].map((r, i) => r[key] / results[floor][i][key])).toFixed(2)}x`;
// The ratio of the two medians, for reference: it moves with the load over the whole run.
const medianRatio = (name, floor, key) => `${(figure(name, key) / figure(floor, key)).toFixed(2)}x`;

console.log(`cold start, median of ${runs} rounds after a warm-up round, the floors and the program in turn (ms):`);
row("", "visible", "first paint");
for (const name of names) row(name, figure(name, "visible"), figure(name, "painted"));
console.log(
  `the program drew its windows ${software ? "with the software scene" : "through OpenGL"}; ` +
    "first paint as a multiple of a floor's, the median of the rounds' ratios (the ratio of the medians beside it):",
);
row("", "per round", "of medians");
for (const floor of ["React floor", "floor, software, shown when ready", likeFloor, ...floors.filter((f) => f !== likeFloor)]) {
  for (const name of programs) row(`${name} / ${floor}`, roundRatio(name, floor, "painted"), medianRatio(name, floor, "painted"));
}
row("React floor / floor, software scene", roundRatio("React floor", "floor, software scene", "painted"), medianRatio("React floor", "floor, software scene", "painted"));
if (baseProgram) {
  console.log("each round's first paint as a multiple of the React floor's, in the rounds' order:");
  for (const name of programs) {
    const ratios = results[name].map((r, i) => (r.painted / results["React floor"][i].painted).toFixed(2));
    console.log(`  ${name.padEnd(24)}${ratios.join(" ")}`);
  }
}
// What the person sees first: the window's first picture was one colour (an empty page, a
// background) in that many starts, until the page's picture came.
console.log("starts whose window first showed one colour before the page's picture:");
for (const name of names) console.log(`  ${name.padEnd(54)}${results[name].filter((r) => r.blankFirst).length} of ${results[name].length}`);
console.log("the program's page, median times since the process started (ms):");
const pagesOf = baseProgram ? programs : ["program", "program, set up"];
const pageLabels = { program: "new home", "program, set up": "set up", "base program": "base, new", "base program, set up": "base, set up" };
row("", ...pagesOf.map((name) => pageLabels[name]), "React floor");
for (const step of ["navigation", ...pageSteps]) {
  const at = (name) => median(results[name].map((r) => r.steps[step]).filter((v) => Number.isFinite(v))) ?? "";
  row(`  ${step}`, ...pagesOf.map(at), at("React floor"));
}
// After the page reports its frame drawn ("shown"; the React floor's "ready"), the rest is the
// engine's and the display's: the frame handed to the window, the window put on the screen and
// its first drawn picture there. The median of the starts' own times from the report (ms).
console.log("from the page's report that its frame is drawn, the median of the starts' own times (ms):");
row("", ...pagesOf.map((name) => pageLabels[name]), "React floor");
for (const [label, key] of [["window visible", "visible"], ["first paint", "painted"]]) {
  const since = (name) => {
    const report = name === "React floor" ? "ready" : "shown";
    return median(results[name].map((r) => r[key] - r.steps[report]).filter((v) => Number.isFinite(v))) ?? "";
  };
  row(`  ${label}`, ...pagesOf.map(since), since("React floor"));
}
// The program against the base start by start, the two started a moment apart: first paint
// as a multiple of the base's, and each of the page's steps as the difference from the base's
// in ms, counted from each page's own navigation (the process's start before it, which a page
// change cannot move, varies with the load as much); the median of the rounds' own figures,
// and in how many rounds the program came later.
if (baseProgram) {
  console.log("the program against the base, the median of the rounds' own figures (in how many rounds the program came later):");
  for (const [name, base] of [["program", "base program"], ["program, set up", "base program, set up"]]) {
    const paint = results[name].map((r, i) => r.painted / results[base][i].painted);
    console.log(`  ${pageLabels[name]}: first paint ${median(paint).toFixed(2)}x (${paint.filter((v) => v > 1).length} of ${paint.length})`);
    const steps = ["navigation", ...pageSteps].flatMap((step) => {
      const fromNavigation = (r) => (step === "navigation" ? r.steps.navigation : r.steps[step] - r.steps.navigation);
      const deltas = results[name].map((r, i) => fromNavigation(r) - fromNavigation(results[base][i])).filter((v) => Number.isFinite(v));
      if (deltas.length === 0) return [];
      const middle = median(deltas);
      return [`${step} ${middle >= 0 ? "+" : ""}${middle} (${deltas.filter((d) => d > 0).length})`];
    });
    console.log(`    ${steps.join(", ")}`);
  }
}
// With QORVEX_BENCH_VISIT_RUNS=0 no page is visited: only the starts are measured.
// which: 0 the first visit, 1 a later one; measure: 0 laid out, 1 the frame after
const visitFigure = (runs, section, which, measure) => median(runs.map((v) => v[section][which][measure]));
// The starts' own first/later ratios: the visits of one start are made a moment apart and
// suffer alike from the machine's load.
const startRatios = (runs, section, measure) => runs.map((v) => v[section][0][measure] / v[section][1][measure]);
// How many starts had rehearsed the page before its first visit, once and twice, and the
// median time a rehearsal took to draw it.
function rehearsals(runs, section) {
  const done = runs.map((v) => v.rehearsed?.[section] ?? []);
  const drawn = done.flat().filter((ms) => Number.isFinite(ms));
  const count = (n) => done.filter((d) => d.length >= n).length;
  return `${count(1)}, ${count(2)} of ${runs.length}${drawn.length ? `, ${median(drawn).toFixed(0)} ms` : ""}`;
}
function printVisits(name, runs) {
  console.log(
    `${name}: page visits on a set-up home, median of ${runs.length} starts (ms; a start's later visit is the median of its ${laterVisits}): ` +
      "click to the page laid out, and to the frame after it; first / later as the median of the starts' own ratios " +
      "(laid out, then to the frame), the range of the first beside it, and the ratio of the medians",
  );
  row("", "first visit", "later visit", "first / later", "to the frame", "range", "of medians", "rehearsed");
  for (const section of visitedSections) {
    const both = (which) => `${visitFigure(runs, section, which, 0).toFixed(1)} / ${Math.round(visitFigure(runs, section, which, 1))}`;
    const ratios = startRatios(runs, section, 0);
    row(
      `  ${section}`,
      both(0),
      both(1),
      `${median(ratios).toFixed(2)}x`,
      `${median(startRatios(runs, section, 1)).toFixed(2)}x`,
      `${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}`,
      `${(visitFigure(runs, section, 0, 0) / visitFigure(runs, section, 1, 0)).toFixed(2)}x`,
      rehearsals(runs, section),
    );
  }
  if (runs.every((v) => visitedSections.every((s) => v[s][2]))) {
    console.log(
      "  the same against later visits made from the page the first visit left (laid out / to the frame), " +
        "and what leaving that page rather than Today adds to a later visit (their ratio):",
    );
    row("", "from before", "first / later", "before / Today");
    const ratio = (s, of, to) => [0, 1].map((m) => median(runs.map((v) => v[s][of][m] / v[s][to][m])).toFixed(2)).join(" / ");
    for (const section of visitedSections)
      row(`  ${section}`, `${visitFigure(runs, section, 2, 0).toFixed(1)} / ${Math.round(visitFigure(runs, section, 2, 1))}`, ratio(section, 0, 2), ratio(section, 2, 1));
  }
  for (const [measure, label] of [[0, "laid out"], [1, "to the frame"]]) {
    const ratios = visitedSections.map((s) => [s, median(startRatios(runs, s, measure))]);
    const [worst, worstRatio] = ratios.reduce((a, b) => (b[1] > a[1] ? b : a));
    const allFirst = visitedSections.reduce((sum, s) => sum + visitFigure(runs, s, 0, measure), 0);
    const allLater = visitedSections.reduce((sum, s) => sum + visitFigure(runs, s, 1, measure), 0);
    console.log(
      `  first visit / later visit, ${label}: worst page ${worst} ${worstRatio.toFixed(2)}x (median of the starts' ratios); ` +
        `${(allFirst / allLater).toFixed(2)}x over all pages`,
    );
  }
}
// The program's visits against the base's, start by start (the pairs made a moment apart):
// the first visit's time as a multiple of the base's, and the first/later ratio's.
function compareVisits(runs, baseRuns) {
  console.log("the program's visits as a multiple of the base's, the median of the pairs of starts' ratios (laid out / to the frame):");
  row("", "first visit", "later visit", "first / later");
  const pairs = (f) => runs.map((v, i) => f(v) / f(baseRuns[i]));
  for (const section of visitedSections) {
    const cell = (f) => [0, 1].map((m) => `${median(pairs((v) => f(v, m))).toFixed(2)}`).join(" / ");
    row(
      `  ${section}`,
      cell((v, m) => v[section][0][m]),
      cell((v, m) => v[section][1][m]),
      cell((v, m) => v[section][0][m] / v[section][1][m]),
    );
  }
}
if (visitRounds > 0) {
  for (const [name, runs] of Object.entries(visits)) printVisits(name, runs);
  if (baseProgram) compareVisits(visits.program, visits["base program"]);
}
idleTimes.forEach((at, i) => {
  console.log(`idle private memory of each process tree, in the last round, ${at / 1000} s after the window showed (MiB):`);
  const floor = memory["floor, software scene"][i];
  for (const name of measured) {
    const { total, written, processes } = memory[name][i];
    const beside = name === "floor, software scene" ? "" : `   ${(total / floor.total).toFixed(2)}x the software floor's`;
    const writtenBeside = name === "floor, software scene" ? "" : `, ${(written / floor.written).toFixed(2)}x`;
    console.log(`  ${name.padEnd(54)}${mib(total).padStart(10)}${beside}`);
    console.log(`    written ${mib(written)}${writtenBeside}; ${processes.map((p) => `${p.role} ${mib(p.kib)} (written ${mib(p.written)})`).join(", ")}`);
  }
});
