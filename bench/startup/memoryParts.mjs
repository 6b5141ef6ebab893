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
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, listTargets, openMainPage, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";
import { processTree } from "./processTree.mjs";

const setUp = (process.env.QORVEX_PARTS_HOME ?? "set-up") === "set-up";
const idleMs = Number(process.env.QORVEX_PARTS_IDLE_MS ?? 8000);
const floor = process.env.QORVEX_PARTS_FLOOR === "1";
const mib = (kib) => (kib / 1024).toFixed(1);
// QORVEX_PARTS_EVERY_MS=N: the page's process's parts also every N ms from its start to the
// idle reading, beside the page's marks: what grows when, and what is given back when.
const everyMs = Number(process.env.QORVEX_PARTS_EVERY_MS ?? 0);

// A process's mappings as /proc tells them: range, permissions, file name ("" for anonymous
// memory) and private pages, clean and written, in KiB.
function readMappings(pid) {
  const out = [];
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = line.match(/^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/);
    if (head) {
      out.push({ start: BigInt(`0x${head[1]}`), end: BigInt(`0x${head[2]}`), perms: head[3], name: head[4], clean: 0, written: 0 });
      continue;
    }
    const value = line.match(/^Private_(Clean|Dirty):\s+(\d+)/);
    if (value && out.length) out.at(-1)[value[1] === "Clean" ? "clean" : "written"] += Number(value[2]);
  }
  return out;
}

const GiB = 1n << 30n;

// A page process's anonymous written memory by the engine's part that reserved it. Each part
// reserves its address range whole and writes into it as it grows, so anonymous mappings that
// follow each other without a gap are one reservation, told apart by their size and shape: the
// script heap and the DOM's heap reserve 4 GiB each (the DOM's in pages of 128 KiB with a guard
// page, so its pieces are 120 KiB), the partition allocator 16 GiB or more, the compiled code
// a range with executable pages; the rest are the allocator's pools of the threads and their
// stacks. The allocator's main pool, [heap], is a mapping of its own.
function anonymousParts(pid) {
  const reservations = [];
  for (const m of readMappings(pid)) {
    if (m.name !== "") continue;
    const last = reservations.at(-1);
    if (last && last.end === m.start) {
      last.end = m.end;
      last.pieces.push(m);
    } else reservations.push({ start: m.start, end: m.end, pieces: [m] });
  }
  const parts = new Map();
  for (const { start, end, pieces } of reservations) {
    const size = end - start;
    const part =
      size >= 8n * GiB
        ? "partition allocator"
        : pieces.some((m) => m.perms.includes("x"))
          ? "compiled code"
          : size === 4n * GiB
            ? pieces.some((m) => m.perms.startsWith("rw") && m.end - m.start === 120n * 1024n)
              ? "DOM heap"
              : "script heap"
            : "thread pools and stacks";
    parts.set(part, (parts.get(part) ?? 0) + pieces.reduce((sum, m) => sum + m.written, 0));
  }
  return parts;
}

const PARTS = ["script heap", "compiled code", "DOM heap", "partition allocator", "allocator's main pool", "thread pools and stacks"];

// The parts in one order, so that lines taken one after another read as columns.
const partsLine = (pid) => {
  const parts = anonymousParts(pid);
  parts.set("allocator's main pool", readMappings(pid).filter((m) => m.name === "[heap]").reduce((sum, m) => sum + m.written, 0));
  return PARTS.map((part) => `${part} ${mib(parts.get(part) ?? 0)}`).join(", ");
};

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
