// Where a change's page time goes at 10,000 tasks (or another size): one start of a profile of bench/scale, a
// task completed on the Tasks page twice (the first change after the start, then a later one)
// with the main page's thread sampled, and for each the page's longest stretches of work
// between idle samples, the longest one split by function (its own time, and the time with
// what it called). bench/scale says how long a change holds the page; this says what it did.
//
//   QORVEX_PROFILE_TASKS=older|own (default older): the list as an older version wrote it,
//     which the program rewrites into its own form after the start, or in the program's form
//   QORVEX_PROFILE_WHEN=early|late (default early): the first change as soon as the older
//     list's rewrite has written its first step, or once the rewrite has ended; with a list in
//     the program's form, 2 s after the Tasks page opened, or once the page holds the list and
//     the journal in pieces (as after a start that had time to settle)
//   QORVEX_PROFILE_SIZE=N (default 10000): the number of tasks in the list
//   QORVEX_PROFILE_OUT=FILE: also writes the first change's profile, for the DevTools
import { rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { until as untilWithin } from "../../tests/e2e/lib/desktop.mjs";
import { CdpSession, mainPageStarted, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { storeFolder } from "../../tests/e2e/lib/setup.mjs";
import { findPageObject, isDocumentClient } from "../../tests/e2e/lib/firmware.mjs";
import { JOURNAL, TASKS, completeFirstTask, inOlderForm, openPage, saveInProgramOrder, writeProfile } from "./profiles.mjs";

const older = (process.env.QORVEX_PROFILE_TASKS ?? "older") === "older";
const late = process.env.QORVEX_PROFILE_WHEN === "late";
const outFile = process.env.QORVEX_PROFILE_OUT;
const samplingMicros = 100;
const patienceMs = 120000;
const until = (what, test) => untilWithin(test, what, patienceMs);
const size = Number(process.env.QORVEX_PROFILE_SIZE ?? 10000);
if (!Number.isInteger(size) || size < 1) throw new Error("QORVEX_PROFILE_SIZE must be a number of tasks");
const profile = { name: size.toLocaleString("en"), tasks: size, notes: 1000, days: 365, older };



async function openMain(home) {
  const program = await startProgram({ display: display.display, home });
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), patienceMs);
  const page = await CdpSession.open(target);
  await page.waitFor(mainPageStarted, patienceMs);
  return { program, page };
}

// Whether the page's document client holds the task list and the journal in pieces, which it
// does once the start's preparation of their texts is over.
async function heldInPieces(page, client) {
  const { result } = await page.send("Runtime.callFunctionOn", {
    objectId: client,
    functionDeclaration: `function () { return [${JSON.stringify(TASKS)}, ${JSON.stringify(JOURNAL)}].every((key) => typeof this.stored(key) === "object"); }`,
    returnByValue: true,
  });
  return result.value === true;
}

// The profile's busy stretches: runs of samples between idle ones, as [start ms, length ms, samples].
function stretches(profile) {
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const times = [];
  let t = profile.startTime;
  for (const delta of profile.timeDeltas) times.push((t += delta));
  const runs = [];
  let run = null;
  profile.samples.forEach((id, i) => {
    const node = nodes.get(id);
    const ms = ((times[i + 1] ?? times[i]) - times[i]) / 1000;
    if (node.callFrame.functionName === "(idle)") {
      run = null;
      return;
    }
    if (run === null) runs.push((run = { at: (times[i] - profile.startTime) / 1000, ms: 0, samples: [] }));
    run.ms += ms;
    run.samples.push([node, ms]);
  });
  return { runs, nodes };
}

// A script's place is its line and column, so that a function of the minified build can be found in it.
const frameName = (frame) =>
  frame.url
    ? `${frame.functionName || "(anonymous)"} ${frame.url.replace(/^.*\//, "").replace(/-[\w-]{8}\.js$/, ".js")}:${frame.lineNumber + 1}:${frame.columnNumber + 1}`
    : frame.functionName;

function describe(label, profile) {
  const { runs, nodes } = stretches(profile);
  const parents = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parents.set(child, node);
  const long = runs.filter((r) => r.ms >= 10).sort((a, b) => b.ms - a.ms);
  console.log(`${label}: busy stretches of 10 ms and more (length at ms into the profile): ${long.map((r) => `${r.ms.toFixed(0)} at ${r.at.toFixed(0)}`).join(", ") || "none"}`);
  const longest = long[0];
  if (!longest) return;
  const own = new Map();
  const within = new Map();
  for (const [node, ms] of longest.samples) {
    own.set(frameName(node.callFrame), (own.get(frameName(node.callFrame)) ?? 0) + ms);
    const seen = new Set();
    for (let n = node; n !== undefined; n = parents.get(n.id)) {
      const name = frameName(n.callFrame);
      if (seen.has(name) || name === "(root)") continue;
      seen.add(name);
      within.set(name, (within.get(name) ?? 0) + ms);
    }
  }
  const top = (map, n) => [...map].sort((a, b) => b[1] - a[1]).slice(0, n);
  console.log(`  the longest, ${longest.ms.toFixed(1)} ms; its own time by function:`);
  for (const [name, ms] of top(own, 14)) console.log(`    ${ms.toFixed(1).padStart(6)}  ${name}`);
  console.log("  with what they called:");
  for (const [name, ms] of top(within, 24)) console.log(`    ${ms.toFixed(1).padStart(6)}  ${name}`);
  void nodes;
}

const display = await startDisplay();
const home = writeProfile(profile);
try {
  const file = join(storeFolder(home), `${TASKS}.json`);
  if (!older) {
    // The list saved once in the program's own form, as any change leaves it.
    const { program, page } = await openMain(home);
    await saveInProgramOrder(page);
    page.close();
    await sleep(3000);
    await program.stop();
  }
  const { program, page } = await openMain(home);
  try {
    await page.send("Profiler.enable");
    await page.send("Profiler.setSamplingInterval", { interval: samplingMicros });
    await page.waitFor(`performance.getEntriesByName("qorvex:services").length > 0`, patienceMs);
    await openPage(page, "Tasks", `document.querySelector(".tasks .task-row") !== null`);
    if (older && late) await until("the rewrite's end", () => !inOlderForm(home));
    else if (older) {
      const first = statSync(file).mtimeMs;
      await until("the rewrite's first step", () => statSync(file).mtimeMs !== first);
    }
    else if (late) {
      const client = await findPageObject(page, isDocumentClient);
      await until("the documents held in pieces", () => heldInPieces(page, client));
    }
    await sleep(late || !older ? 2000 : 0);
    for (const label of ["the first change", "a later change"]) {
      await page.send("Profiler.start");
      const edit = await completeFirstTask(page, home);
      const { profile: taken } = await page.send("Profiler.stop");
      console.log(`${label}: longest task ${edit.longest} ms (0: none of 50 ms), to disk ${edit.toDisk} ms; the older form still on disk: ${older && inOlderForm(home)}`);
      describe(label, taken);
      if (outFile && label === "the first change") writeFileSync(outFile, JSON.stringify(taken));
      await sleep(2000);
    }
  } finally {
    page.close();
    await program.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true });
  display.stop();
}
