// Idle private memory of the program's process tree next to the floor's, over many starts:
// bench/startup reads it in its last round only, and one start's figure moves by megabytes.
// Each round starts the floor (software scene, shown at once), the program on a set-up home,
// the base build when given and each variant, in turn (the order reversed every other round;
// a warm-up round first, not counted), and reads each tree's private memory at each of
// QORVEX_BENCH_IDLE_MS (5000,15000) after its window showed. Prints, per start kind, the
// median of the rounds' own ratios to the floor's, the written part beside it, the page
// process's written memory by the engine's part, and first paint as a multiple of the
// floor's, so that what saves memory shows beside what it costs the start.
//
//   QORVEX_BENCH_RUNS=N rounds (default 5)
//   QORVEX_BENCH_BASE=BINARY: another build of the program in the same rounds
//   QORVEX_IDLE_VARIANTS='{"name": {"VARIABLE": "value"}}': the program again with this
//   environment added, e.g. engine switches in QTWEBENGINE_CHROMIUM_FLAGS (they come before
//   the program's own, and a later switch of the same name wins) or allocator settings in
//   GLIBC_TUNABLES; a variant with "path" in it starts that build of the program instead
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { programPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";
import { PARTS, partsOf } from "./memoryByPart.mjs";
import { idleTimes, mib, treePrivateKiB } from "./memoryMap.mjs";
import { floorPath, watchWindow } from "./windowWatch.mjs";
import { median } from "../median.mjs";

// The page process's written KiB by part, in the order of PARTS.
function partsInOrder(pid) {
  const parts = partsOf(pid);
  return PARTS.map((part) => parts.get(part) ?? 0);
}

const runs = Math.max(1, Number(process.env.QORVEX_BENCH_RUNS ?? 5));

const subjects = {
  floor: { title: "Floor", path: floorPath, env: { QT_QUICK_BACKEND: "software" } },
  program: { title: "Qorvex", path: programPath, setUp: true },
};
if (process.env.QORVEX_BENCH_BASE) subjects.base = { title: "Qorvex", path: process.env.QORVEX_BENCH_BASE, setUp: true };
for (const [name, { path = programPath, ...env }] of Object.entries(JSON.parse(process.env.QORVEX_IDLE_VARIANTS ?? "{}")))
  subjects[name] = { title: "Qorvex", path, setUp: true, env };

async function idleStart(display, { title, path, setUp, env }) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-bench-home-"));
  if (setUp) completeSetup(home);
  const watched = watchWindow(display, title);
  await sleep(100); // the watcher is connected and looking before the program starts
  const program = await startProgram({ display, path, home, env });
  try {
    const seen = await watched;
    const readings = [];
    for (const at of idleTimes) {
      await sleep(Math.max(0, seen.viewable + at - Date.now()));
      const tree = treePrivateKiB(program.proc.pid);
      // The page's renderer is the last process the engine starts.
      const page = tree.processes.at(-1);
      if (page) page.role = "page";
      readings.push({ ...tree, parts: page ? partsInOrder(page.pid) : [] });
    }
    return { painted: seen.painted - program.started, readings };
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const names = Object.keys(subjects);
const results = Object.fromEntries(names.map((name) => [name, []]));
const display = await startDisplay();
try {
  for (let i = 0; i <= runs; i++) {
    const order = i % 2 === 0 ? names : [...names].reverse();
    for (const name of order) {
      const run = await idleStart(display.display, subjects[name]);
      if (i > 0) results[name].push(run);
    }
  }
} finally {
  display.stop();
}

const ratio = (name, other, value) => median(results[name].map((r, i) => value(r) / value(results[other][i]))).toFixed(2);
console.log(`idle private memory over ${runs} rounds (MiB, medians; ratios are the median of the rounds' own):`);
idleTimes.forEach((at, t) => {
  console.log(`  ${at / 1000} s after the window showed:`);
  for (const name of names) {
    const total = (r) => r.readings[t].total;
    const written = (r) => r.readings[t].written;
    const roles = [...new Set(results[name][0].readings[t].processes.map((p) => p.role))];
    const byRole = roles.map((role) => {
      const of = (r, key) => r.readings[t].processes.filter((p) => p.role === role).reduce((s, p) => s + p[key], 0);
      const [kib, writ] = ["kib", "written"].map((key) => median(results[name].map((r) => of(r, key))));
      return `${role} ${mib(kib)} (written ${mib(writ)})`;
    });
    const versus = name === "floor" ? "" : ` = ${ratio(name, "floor", total)}x the floor's (written ${ratio(name, "floor", written)}x)`;
    const versusBase = subjects.base && name !== "floor" && name !== "base" ? `, ${ratio(name, "base", total)}x the base's (written ${ratio(name, "base", written)}x)` : "";
    console.log(`    ${name.padEnd(12)} ${mib(median(results[name].map(total))).padStart(6)}${versus}${versusBase}; ${byRole.join(", ")}`);
    if (name !== "floor")
      console.log(`      page process, written: ${PARTS.map((part, p) => `${part} ${mib(median(results[name].map((r) => r.readings[t].parts[p] ?? 0)))}`).join(", ")}`);
  }
});
console.log("first paint (ms, median) and as a multiple of the floor's (median of the rounds' ratios):");
for (const name of names) {
  const painted = (r) => r.painted;
  const versusBase = subjects.base && name !== "floor" && name !== "base" ? `, ${ratio(name, "base", painted)}x the base's` : "";
  console.log(`    ${name.padEnd(12)} ${String(median(results[name].map(painted))).padStart(6)}${name === "floor" ? "" : ` = ${ratio(name, "floor", painted)}x`}${versusBase}`);
}
