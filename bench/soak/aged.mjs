// Visits and a change once the engine has dropped the code of what was not used for a while,
// against the same visits warm. The engine drops a function's compiled code once a few full
// collections in a row have passed without it running, and compiles it again when it runs
// next: the first visit of a page, or the first change, after a quiet spell pays that again.
// Each start (2,000 tasks, 200 notes, 60 days of focus sessions) visits the pages three times
// to warm them, then once more (warm), then asks for full collections on the Today page until
// one frees next to nothing (aged), and visits them again. A visit is the click to a frame
// after the page is laid out; the change is a task completed on the Tasks page, to a frame
// after its row is gone. The headline per build is the median of the starts' own aged / warm
// ratios; with a base build, the median of the paired starts' aged ratios, program / base.
//
//   QORVEX_BENCH_RUNS (default 4): starts of each build, taken in turn
//   QORVEX_BENCH_BASE=BINARY: another build of the program, started in turn with this one
import { rmSync } from "node:fs";
import { programPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, mainPageStarted, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { PAGE_READY as pages, TODAY, openPage, writeProfile } from "../scale/profiles.mjs";
import { collectUntilSettled } from "./collect.mjs";
import { median } from "../median.mjs";

const runs = Math.max(1, Number(process.env.QORVEX_BENCH_RUNS ?? 4));
const builds = { program: programPath, ...(process.env.QORVEX_BENCH_BASE ? { base: process.env.QORVEX_BENCH_BASE } : {}) };
const visited = ["Tasks", "Calendar", "Habits", "Notes", "Statistics"];

// Completes the first task shown, in the page: the milliseconds to a frame after its row is gone.
const completeFirst = (page) =>
  page.evaluate(`new Promise((resolve) => {
    const row = document.querySelector(".tasks .task-row");
    const title = row.querySelector(".task-title").textContent;
    const begun = performance.now();
    row.querySelector(".task-check").click();
    const shown = () => [...document.querySelectorAll(".tasks .task-row .task-title")].some((t) => t.textContent === title);
    const check = () => {
      if (shown()) return requestAnimationFrame(check);
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - begun), 0));
    };
    check();
  })`);

async function visitAll(main) {
  const times = {};
  for (const label of visited) {
    times[label] = await openPage(main, label, pages[label]);
    await sleep(300);
    if (label === "Tasks") {
      times.change = await completeFirst(main);
      await sleep(500);
    }
  }
  await openPage(main, "Today", TODAY);
  return times;
}

async function oneStart(display, path) {
  const home = writeProfile({ tasks: 2000, notes: 200, days: 60 });
  const program = await startProgram({ display, home, path });
  try {
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/index.html"), 120000);
    const main = await CdpSession.open(target);
    try {
      await main.waitFor(mainPageStarted, 120000);
      // The start's own work (the documents read, the older list rewritten) is over first.
      await sleep(5000);
      for (let i = 0; i < 3; i++) await visitAll(main);
      await sleep(1000);
      const warm = await visitAll(main);
      await sleep(1000);
      await collectUntilSettled(main);
      await sleep(1000);
      return { warm, aged: await visitAll(main) };
    } finally {
      main.close();
    }
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const cell = (v, width = 11) => String(v).padStart(width);
const kinds = [...visited, "change"];

const display = await startDisplay();
const results = Object.fromEntries(Object.keys(builds).map((name) => [name, []]));
try {
  for (let run = 0; run < runs; run++) {
    for (const [name, path] of Object.entries(builds)) results[name].push(await oneStart(display.display, path));
  }
} finally {
  display.stop();
}

console.log(`visits and a change, warm and once unused code is dropped (aged), median of ${runs} starts (ms):`);
console.log(`  ${"".padEnd(18)}${kinds.map((k) => cell(k)).join("")}`);
for (const [name, starts] of Object.entries(results)) {
  for (const state of ["warm", "aged"]) {
    console.log(`  ${`${name}, ${state}`.padEnd(18)}${kinds.map((k) => cell(Math.round(median(starts.map((s) => s[state][k]))))).join("")}`);
  }
  console.log(`  ${`${name}, aged/warm`.padEnd(18)}${kinds.map((k) => cell(`${median(starts.map((s) => s.aged[k] / s.warm[k])).toFixed(2)}x`)).join("")}`);
}
if (results.base) {
  const pairs = (k) => results.program.map((s, i) => s.aged[k] / results.base[i].aged[k]);
  console.log(`  ${"aged, prog/base".padEnd(18)}${kinds.map((k) => cell(`${median(pairs(k)).toFixed(2)}x`)).join("")}`);
}
