// What a start of the documents as an older version wrote them holds that a start of the same
// documents in the program's own form does not. The two seedings start in turn, each through
// bench/scale's steps up to its idle reading (the start, 3 s, the page opens); each prints the
// private memory of each process and the page renderer's and the program's by part, idle (at
// bench/scale's moment), once the older list's rewrite has ended and the page has rested, and
// after a full collection of the page's garbage, with the page's script heap and its own
// collections. With QORVEX_SEEDING_SNAPSHOTS=DIR the last round also takes a heap snapshot of each
// after the collection and prints what the older start's holds beyond the other's, by kind and
// name, and its largest objects with their paths.
//
//   QORVEX_SEEDING_TASKS (default 10000), QORVEX_SEEDING_RUNS (default 2),
//   QORVEX_SEEDING_REST_S: the rest after the rewrite's end (default 8)
import { rmSync } from "node:fs";
import { join } from "node:path";
import { sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { until as untilWithin } from "../../tests/e2e/lib/desktop.mjs";
import { CdpSession, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { PARTS, partsOf } from "../startup/memoryByPart.mjs";
import { mib, treePrivateKiB } from "../startup/memoryMap.mjs";
import { pathOf, readSnapshot, writeSnapshot } from "../soak/heapSnapshot.mjs";
import { IDLE_OPENS, PAGE_READY, inOlderForm, openPage, settleInProgramOrder, writeProfile } from "./profiles.mjs";

const tasks = Number(process.env.QORVEX_SEEDING_TASKS ?? 10000);
const runs = Number(process.env.QORVEX_SEEDING_RUNS ?? 2);
const restMs = Number(process.env.QORVEX_SEEDING_REST_S ?? 8) * 1000;
const snapshots = process.env.QORVEX_SEEDING_SNAPSHOTS;
const until = (what, test) => untilWithin(test, what, 180000);

const pages = IDLE_OPENS.map((label) => [label, PAGE_READY[label]]);

function reading(program) {
  const tree = treePrivateKiB(program.proc.pid);
  const byRole = (role) => tree.processes.filter((p) => p.role === role);
  // The page's renderer is forked from the engine's zygote and keeps its command line: the
  // largest of the processes but the program's own.
  const renderer = tree.processes.filter((p) => p.role !== "main").sort((a, b) => b.kib - a.kib)[0];
  const main = byRole("main")[0];
  return {
    total: tree.total,
    roles: Object.fromEntries([...new Set(tree.processes.map((p) => p.role))].map((role) => [role, byRole(role).reduce((s, p) => s + p.kib, 0)])),
    renderer: renderer ? Object.fromEntries(partsOf(renderer.pid)) : {},
    main: main ? Object.fromEntries(partsOf(main.pid)) : {},
  };
}

async function heapMiB(page) {
  const { usedSize } = await page.send("Runtime.getHeapUsage");
  return mib(usedSize / 1024);
}

async function measure(display, seeding, snapshotFile) {
  const home = writeProfile({ tasks, notes: 1000, days: 365, older: seeding === "older" });
  try {
    if (seeding === "own") await settleInProgramOrder(display, home);
    const program = await startProgram({ display, home });
    try {
      const page = await CdpSession.open(await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), 120000));
      try {
        await page.waitFor(`performance.getEntriesByName("qorvex:services").length > 0 && performance.getEntriesByName("qorvex:ready").length > 0`, 120000);
        await sleep(3000);
        for (const [label, ready] of pages) {
          await openPage(page, label, ready);
          await sleep(500);
        }
        await sleep(1500);
        const rows = [["idle", reading(program), await heapMiB(page), inOlderForm(home)]];
        const rewriting = Date.now();
        await until("the rewrite's end", () => !inOlderForm(home));
        const rewriteMs = Date.now() - rewriting;
        await sleep(restMs);
        rows.push(["rested", reading(program), await heapMiB(page), false]);
        await page.send("HeapProfiler.collectGarbage");
        await sleep(1000);
        rows.push(["collected", reading(program), await heapMiB(page), false]);
        const collections = JSON.parse(await page.evaluate(
          `JSON.stringify(performance.getEntriesByName("qorvex:collection").map((m) => [Math.round(m.startTime - performance.getEntriesByName("qorvex:ready")[0].startTime), Math.round((m.detail?.heapBytes ?? 0) / 1048576)]))`,
        ));
        if (snapshotFile) await writeSnapshot(page, snapshotFile);
        return { rows, rewriteMs, collections };
      } finally {
        page.close();
      }
    } finally {
      await program.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

function print(seeding, { rows, rewriteMs, collections }) {
  console.log(`${seeding}: the rewrite ended ${rewriteMs} ms after the idle reading; the page's collections (ms after ready, heap MiB): ${collections.map((c) => c.join(" ")).join("; ") || "none"}`);
  for (const [label, r, heap, stillOlder] of rows) {
    console.log(`  ${label.padEnd(10)} tree ${mib(r.total)} MiB (${Object.entries(r.roles).map(([role, kib]) => `${role} ${mib(kib)}`).join(", ")}); page heap ${heap} MiB${stillOlder ? "; the older form still on disk" : ""}`);
    for (const process of ["renderer", "main"]) console.log(`    ${process.padEnd(9)}${PARTS.map((part) => `${part} ${mib(r[process][part] ?? 0)}`).join(", ")}`);
  }
}

// A snapshot's own sizes by kind and name (strings by kind alone), in bytes.
function byName(heap) {
  const sums = new Map();
  for (let i = 0; i < heap.count; i++) {
    const type = heap.type(i);
    const key = type === "string" || type === "concatenated string" || type === "sliced string" || type === "code" ? type : `${type} ${heap.name(i).slice(0, 40)}`;
    sums.set(key, (sums.get(key) ?? 0) + heap.size(i));
  }
  return sums;
}

function compareSnapshots(ownFile, olderFile) {
  const own = readSnapshot(ownFile);
  const older = readSnapshot(olderFile);
  const [a, b] = [byName(own), byName(older)];
  const kib = (bytes) => (bytes / 1024).toFixed(1).padStart(9);
  console.log("what the older start's heap holds beyond the other's after a collection (KiB: own, older, more):");
  const keys = [...new Set([...a.keys(), ...b.keys()])].sort((x, y) => (b.get(y) ?? 0) - (a.get(y) ?? 0) - ((b.get(x) ?? 0) - (a.get(x) ?? 0)));
  for (const key of keys.slice(0, 20)) console.log(`  ${kib(a.get(key) ?? 0)} ${kib(b.get(key) ?? 0)} ${kib((b.get(key) ?? 0) - (a.get(key) ?? 0))}  ${key}`);
  for (const [label, heap] of [["own", own], ["older", older]]) {
    const largest = [...Array(heap.count).keys()].sort((x, y) => heap.size(y) - heap.size(x)).slice(0, 12);
    console.log(`the largest objects, ${label} (KiB, kind, path):`);
    for (const i of largest) console.log(`  ${kib(heap.size(i))} ${heap.type(i)} ${heap.name(i).slice(0, 30).replace(/\s+/g, " ")}  ${pathOf(heap, i, 10)}`);
  }
}

const display = await startDisplay();
try {
  for (let r = 0; r < runs; r++) {
    const last = r === runs - 1 && snapshots;
    for (const seeding of r % 2 === 0 ? ["own", "older"] : ["older", "own"]) {
      print(seeding, await measure(display.display, seeding, last ? join(snapshots, `${seeding}.heapsnapshot`) : null));
    }
  }
} finally {
  display.stop();
}
if (snapshots) compareSnapshots(join(snapshots, "own.heapsnapshot"), join(snapshots, "older.heapsnapshot"));
