// Where an idle program's private memory is, process by process: one start, left alone for
// QORVEX_PARTS_IDLE_MS (default 8000), then each process's private memory by mapping (a
// library's pages it alone maps are marked "clean": they count only while no other process
// maps them), the page's script heap and DOM counters, and the engine's targets (pages,
// workers) still alive. Then how much of each process's written memory a full collection of
// the page's garbage and the engine's answer to critical memory pressure (its caches let go)
// give back: what they do not is held, not garbage.
//
//   QORVEX_PARTS_HOME=new|set-up (default set-up)
//   QORVEX_PARTS_FLOOR=1: the floor whose page is a plain heading, started as bench/startup
//   starts it, instead of the program
//   QORVEX_PROGRAM=BINARY: another build of the program
//   QORVEX_PARTS_EVERY_MS=N: also the page's process's parts every N ms from its start
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, listTargets, openMainPage, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";
import { processTree } from "./processTree.mjs";
import { partsLine, readMappings } from "./memoryByPart.mjs";
import { mib } from "./memoryMap.mjs";

const setUp = (process.env.QORVEX_PARTS_HOME ?? "set-up") === "set-up";
const idleMs = Number(process.env.QORVEX_PARTS_IDLE_MS ?? 8000);
const floor = process.env.QORVEX_PARTS_FLOOR === "1";
// QORVEX_PARTS_EVERY_MS=N: the page's process's parts also every N ms from its start to the
// idle reading, beside the page's marks: what grows when, and what is given back when.
const everyMs = Number(process.env.QORVEX_PARTS_EVERY_MS ?? 0);

// A process's private memory by mapping (anonymous ones as "anon"), largest first, in KiB.
function mappings(pid) {
  const parts = new Map();
  for (const m of readMappings(pid)) {
    const name = m.name ? m.name.replace(/^.*\//, "") : "anon";
    for (const [key, kib] of [[name, m.written], [`${name} (clean)`, m.clean]])
      if (kib) parts.set(key, (parts.get(key) ?? 0) + kib);
  }
  return [...parts].sort((a, b) => b[1] - a[1]);
}

const written = (pid) => mappings(pid).filter(([name]) => !name.endsWith("(clean)")).reduce((sum, [, kib]) => sum + kib, 0);

const display = await startDisplay();
const home = mkdtempSync(join(tmpdir(), "qorvex-parts-home-"));
if (setUp) completeSetup(home);
const program = floor
  ? await startProgram({
      display: display.display,
      home,
      path: join(buildPath, "bench/startup/floor/startup-floor"),
      args: ["--show-when-ready"],
      env: { QT_QUICK_BACKEND: "software" },
    })
  : await startProgram({ display: display.display, home });
// The page's renderer is the last process the engine starts.
const samples = [];
const sampler =
  everyMs > 0 &&
  setInterval(() => {
    const tree = processTree(program.proc.pid);
    try {
      if (tree.length > 1) samples.push({ at: Date.now(), pid: tree.at(-1).pid, line: partsLine(tree.at(-1).pid) });
    } catch {
      // the process ended meanwhile
    }
  }, everyMs);
try {
  const page = floor ? await CdpSession.open(await waitForPage(program.debugPort, () => true)) : await openMainPage(program);
  await sleep(idleMs);
  clearInterval(sampler);
  const processes = processTree(program.proc.pid);
  console.log(`${floor ? "the floor" : "the program"}, idle ${idleMs} ms on a ${setUp ? "set-up" : "new"} home: private memory by mapping (MiB)`);
  for (const { pid, role } of processes) {
    const parts = mappings(pid);
    const total = parts.reduce((sum, [, kib]) => sum + kib, 0);
    console.log(`  ${role} ${pid}: ${mib(total)}, written ${mib(written(pid))}: ${parts.slice(0, 10).map(([n, k]) => `${n} ${mib(k)}`).join(", ")}`);
  }
  const pageProcess = processes.at(-1);
  if (samples.length) {
    const origin = await page.evaluate("performance.timeOrigin");
    const marks = JSON.parse(
      await page.evaluate(
        `JSON.stringify(performance.getEntries().filter((e) => e.name.startsWith("qorvex:")).map((e) => [e.name.slice(7), e.startTime]))`,
      ),
    );
    console.log(`the page's process over its start, written memory by part (MiB; ms from the page's start, its marks since the line before):`);
    let since = -Infinity;
    for (const { at, pid, line } of samples.filter((s) => s.pid === pageProcess.pid)) {
      const now = at - origin;
      const passed = marks.filter(([, t]) => t > since && t <= now).map(([name]) => name);
      console.log(`  ${Math.round(now)}: ${line}${passed.length ? ` (${passed.join(", ")})` : ""}`);
      since = now;
    }
  }
  console.log(`the page's process ${pageProcess.pid}, written memory by part (MiB): ${partsLine(pageProcess.pid)}`);
  const heap = await page.send("Runtime.getHeapUsage");
  const dom = await page.send("Memory.getDOMCounters").catch(() => ({}));
  console.log(`page script heap: used ${mib(heap.usedSize / 1024)} of ${mib(heap.totalSize / 1024)} MiB; DOM ${JSON.stringify(dom)}`);
  console.log(`targets: ${(await listTargets(program.debugPort)).map((t) => `${t.type} ${t.url.slice(0, 60)}`).join(" | ")}`);
  const writtenNow = () => processes.map(({ pid, role }) => `${role} ${mib(written(pid))}`).join(", ");
  console.log(`written (MiB): ${writtenNow()}`);
  await page.send("HeapProfiler.collectGarbage");
  await sleep(1500);
  console.log(`  after a full collection: ${writtenNow()}`);
  console.log(`    the page's process: ${partsLine(pageProcess.pid)}`);
  await page.send("Memory.simulatePressureNotification", { level: "critical" });
  await sleep(1500);
  console.log(`  after critical memory pressure: ${writtenNow()}`);
  console.log(`    the page's process: ${partsLine(pageProcess.pid)}`);
  page.close();
} finally {
  clearInterval(sampler);
  await program.stop();
  display.stop();
  rmSync(home, { recursive: true, force: true });
}
