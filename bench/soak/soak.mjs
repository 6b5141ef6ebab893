// A long session of use: the program with 2,000 tasks, 200 notes and 60 days of focus
// sessions, driven over the debugging port round after round as a person clicks through it.
// A round (round.mjs) visits every page and does there what a day of work does. Every few
// rounds the pages' garbage is collected until a collection frees next to nothing (see
// collect.mjs) and the script prints what stays: the main page's DOM nodes, event listeners
// and JS heap, the quick-note page's, and the private memory of the process tree and of each
// of its processes.
//
//   QORVEX_SOAK_ROUNDS    rounds (default 12, a few minutes; about 250 make an hour)
//   QORVEX_SOAK_EVERY     rounds between two measurements (default 3)
//   QORVEX_SOAK_SNAPSHOT  a file: a heap snapshot of the main page is written there at the end
//                         (taking one grows the renderer by tens of MiB for good, so it is
//                         taken only after the last figures)
//   QORVEX_SOAK_SNAPSHOT_AT  rounds (comma-separated) after whose figures a snapshot of the main
//                         page and of the quick-note page is written as well, beside the
//                         QORVEX_SOAK_SNAPSHOT file (`<file>.<round>.main`, `<file>.<round>.quick`),
//                         to compare what the heap keeps between two rounds; figures after the
//                         first such snapshot are not comparable with those before it
//   QORVEX_SOAK_STEPS     the steps of a round to do (comma-separated: tasks, shortcuts, focus,
//                         notes, quicknote, report, or none; default all), to tell which one makes a growth;
//                         every page is visited in any case; "preview" (named only) opens the report
//                         dialog and changes its preview without making the files
//   QORVEX_BENCH_BASE     another build of the program: the same soak runs it at the same time,
//                         in a session of its own (its lines marked "base|"), and the end sets
//                         the two headlines side by side, read under the same load
//   QORVEX_SOAK_MAPPINGS  set: each row is followed by the written memory of the main page's
//                         renderer and of the quick-note window's by the engine's part that holds
//                         it (script heap, compiled code, DOM heap, partition allocator, the
//                         allocator's pools, shared memory; see bench/startup/memoryByPart.mjs);
//                         at the end, the main renderer's shared-memory segments by size, and
//                         both renderers again after the engine's answer to critical memory
//                         pressure (what of the growth is caches it lets go)
//
// Two snapshots of a run are compared by heapdiff.mjs (the engine's compiled code apart from
// what the page keeps); traffic.mjs prints what a round sends over the web channel; aged.mjs
// times visits and a change once the engine has dropped the code not used for a while.
//
// Every measurement is taken on the Today page, the page the program starts on, so the rows
// compare like with like: the first is the fresh start, the second after one round (each
// page's first visit has made its lasting caches by then). The renderers' written memory is
// read twice: idle, as the page's own collections leave it ("idle", before any collection is
// asked for), and once the collections have settled. The headline (FLAT) is each renderer's
// settled figure, the main page's and the quick-note window's, at the last row against the
// row of round 10, once the engine has filled its caches of each page's first use, with the
// slope from there per 10 rounds: a program that keeps nothing from its use stays within a
// few per cent of it, however many rounds it runs. Against round 1 follows.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, mainPageStarted, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { TODAY, openPage, writeProfile } from "../scale/profiles.mjs";
import { SETTLED_KIB, collectUntilSettled } from "./collect.mjs";
import { writeSnapshot } from "./heapSnapshot.mjs";
import { PARTS, partsOf, sharedSegments } from "../startup/memoryByPart.mjs";
import { mib, processPrivateKiB } from "../startup/memoryMap.mjs";
import { oneRound } from "./round.mjs";

const rounds = Number(process.env.QORVEX_SOAK_ROUNDS ?? 12);
const every = Math.max(1, Number(process.env.QORVEX_SOAK_EVERY ?? 3));
const snapshotFile = process.env.QORVEX_SOAK_SNAPSHOT;
const showMappings = Boolean(process.env.QORVEX_SOAK_MAPPINGS);
const snapshotRounds = new Set((process.env.QORVEX_SOAK_SNAPSHOT_AT ?? "").split(",").filter(Boolean).map(Number));
if (snapshotRounds.size > 0 && !snapshotFile) throw new Error("QORVEX_SOAK_SNAPSHOT_AT needs QORVEX_SOAK_SNAPSHOT");

function childrenOf(pid) {
  const children = [];
  try {
    for (const thread of readdirSync(`/proc/${pid}/task`)) {
      const text = readFileSync(`/proc/${pid}/task/${thread}/children`, "utf8").trim();
      if (text) children.push(...text.split(" ").map(Number));
    }
  } catch {
    // the process ended meanwhile
  }
  return children;
}

// Each process of the tree: its kind ("program", or the engine's "--type=" of a helper), its
// own private memory in KiB, and of that what it has written. The rest, pages of the engine's
// library that no other process happens to map, counts while a process is the only one to
// map them: a renderer's private memory falls by 30 MiB when a second one starts, or when
// another program runs beside it, so the renderers' rows and headline are written memory.
function processesOf(pid, into = [], parentType = null) {
  let cmd;
  try {
    cmd = readFileSync(`/proc/${pid}/cmdline`, "utf8");
  } catch {
    return into;
  }
  const children = childrenOf(pid);
  const own = processPrivateKiB(pid) ?? { kib: 0, written: 0 };
  // The engine's renderers are forked by its zygote and keep its command line.
  const type = into.length === 0 ? "program" : parentType === "zygote" ? "renderer" : (cmd.match(/--type=([a-z-]+)/)?.[1] ?? "other");
  into.push({ pid, type, ...own });
  for (const child of children) processesOf(child, into, type);
  return into;
}

// What a page holds after its collections have settled: its DOM nodes and event listeners
// (attached or not), and its JS heap in use.
async function pageFigures(page) {
  if (!page) return null;
  const { heapKiB, collections } = await collectUntilSettled(page);
  const counters = await page.send("Memory.getDOMCounters");
  return { nodes: counters.nodes, listeners: counters.jsEventListeners, documents: counters.documents, heapKiB, collections };
}

// The renderers' pids: the main page's is the one there at the start, the quick-note window's
// the first to come after it (the window is made when it is first opened).
let mainRenderer;
let quickRenderer;

function renderersOf(program) {
  const processes = processesOf(program.proc.pid);
  const renderers = processes.filter((p) => p.type === "renderer");
  mainRenderer ??= renderers[0]?.pid;
  quickRenderer ??= renderers.find((p) => p.pid !== mainRenderer)?.pid;
  const kib = (pid) => renderers.find((p) => p.pid === pid)?.written ?? null;
  const others = renderers.filter((p) => p.pid !== mainRenderer && p.pid !== quickRenderer).map((p) => p.written);
  return { processes, main: kib(mainRenderer), quick: kib(quickRenderer), others };
}

async function measure(program, main, quick, round) {
  await openPage(main, "Today", TODAY);
  await sleep(1500);
  const idle = renderersOf(program);
  const figures = { round, main: await pageFigures(main), quick: await pageFigures(await quick()) };
  await sleep(1000);
  const settled = renderersOf(program);
  figures.treeKiB = settled.processes.reduce((sum, p) => sum + p.kib, 0);
  figures.renderers = { main: settled.main, quick: settled.quick, others: settled.others };
  figures.idle = { main: idle.main, quick: idle.quick };
  const own = settled.processes.find((p) => p.type === "program");
  figures.programKiB = own.kib;
  // What the program's own process has written: its private memory also counts pages of the
  // engine's library that the other processes happen not to map at that moment.
  figures.programWrittenKiB = own.written;
  if (showMappings) figures.parts = { main: partsOf(mainRenderer), quick: quickRenderer ? partsOf(quickRenderer) : null };
  return figures;
}

// The least-squares slope of a figure over the rows' rounds, per round (0 with fewer than two rows).
function slopePerRound(rows, pick) {
  const points = rows.map((r) => [r.round, pick(r)]).filter(([, y]) => typeof y === "number");
  if (points.length < 2) return 0;
  const mx = points.reduce((s, [x]) => s + x, 0) / points.length;
  const my = points.reduce((s, [, y]) => s + y, 0) / points.length;
  const sxx = points.reduce((s, [x]) => s + (x - mx) ** 2, 0);
  return sxx === 0 ? 0 : points.reduce((s, [x, y]) => s + (x - mx) * (y - my), 0) / sxx;
}

// A renderer's headline: its figure at the last row against round 10's, and its slope.
const flatness = (f) => (f ? `${f.ratio.toFixed(3)}x, ${f.perTenKiB >= 0 ? "+" : ""}${(f.perTenKiB / 1024).toFixed(2)} MiB per 10 rounds` : "—");

const cell = (v, width = 10) => String(v ?? "—").padStart(width);

function printRow(f) {
  const r = f.renderers;
  console.log(
    `  ${cell(f.round, 6)}${cell(f.main.nodes)}${cell(f.main.listeners)}${cell(mib(f.main.heapKiB))}` +
      `${cell(f.quick?.nodes)}${cell(f.quick?.listeners)}${cell(f.quick ? mib(f.quick.heapKiB) : null)}` +
      `${cell(mib(f.treeKiB))}${cell(mib(f.programKiB))}${cell(mib(f.programWrittenKiB))}${cell(mib(f.idle.main))}${cell(mib(r.main))}` +
      `${cell(f.idle.quick === null ? null : mib(f.idle.quick))}${cell(r.quick === null ? null : mib(r.quick))}` +
      `   ${r.others.map(mib).join(" / ") || "—"}   ${f.main.collections}`,
  );
  for (const [name, parts] of Object.entries(f.parts ?? {})) {
    if (parts) console.log(`          ${name} renderer: ${PARTS.map((part) => `${part} ${mib(parts.get(part) ?? 0)}`).join(", ")}`);
  }
}

// The base build's soak, started beside this one in a session bus of its own; resolves to
// its headline figures once it ends.
function startBase(binary) {
  const dir = mkdtempSync(join(tmpdir(), "qorvex-soak-base-"));
  const summary = join(dir, "summary.json");
  const env = { ...process.env, QORVEX_PROGRAM: binary, QORVEX_SOAK_SUMMARY: summary };
  delete env.QORVEX_BENCH_BASE;
  delete env.QORVEX_SOAK_SNAPSHOT;
  delete env.QORVEX_SOAK_SNAPSHOT_AT;
  const child = spawn("dbus-run-session", ["--", process.execPath, ...process.execArgv, new URL(import.meta.url).pathname], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  const mark = (stream, out) => {
    let rest = "";
    stream.on("data", (chunk) => {
      const lines = (rest + chunk).split("\n");
      rest = lines.pop();
      for (const line of lines) if (!line.includes("Failed to set fd limit")) out.write(`base| ${line}\n`);
    });
  };
  // A run of this build that fails or is interrupted ends the base's with it (the whole
  // group: the session bus and the soak in it).
  process.on("exit", () => {
    if (child.exitCode === null) process.kill(-child.pid, "SIGINT");
  });
  process.on("SIGINT", () => process.exit(130));
  mark(child.stdout, process.stdout);
  mark(child.stderr, process.stderr);
  return new Promise((resolve) => {
    child.on("exit", (code) => {
      let figures = null;
      try {
        figures = JSON.parse(readFileSync(summary, "utf8"));
      } catch {
        console.log(`base| ended (${code}) without its figures`);
      }
      rmSync(dir, { recursive: true, force: true });
      resolve(figures);
    });
  });
}
const baseBinary = process.env.QORVEX_BENCH_BASE;
const baseRun = baseBinary ? startBase(baseBinary) : null;
// The figures of the headline, for a run beside this one to print with its own.
let headline = null;

const display = await startDisplay();
const home = writeProfile({ tasks: 2000, notes: 200, days: 60 });
const program = await startProgram({ display: display.display, home });
const rows = [];
try {
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/index.html"), 120000);
  const main = await CdpSession.open(target);
  await main.waitFor(mainPageStarted, 120000);
  // The start's own work (the documents read, the older list rewritten) is over first.
  await sleep(5000);
  let quickPage = null;
  const quick = async () => {
    if (quickPage && !quickPage.gone) return quickPage;
    const found = (await fetch(`http://127.0.0.1:${program.debugPort}/json/list`).then((r) => r.json()))
      .find((t) => t.type === "page" && t.id !== target.id && t.url.startsWith("qorvex://localhost/"));
    quickPage = found ? await CdpSession.open(found) : null;
    return quickPage;
  };
  console.log(
    `the program with 2,000 tasks, ${rounds} rounds; on the Today page, after full collections repeated until one frees ` +
      `less than ${SETTLED_KIB} KiB (the last column: how many); tree and program: private memory, the program's written memory, the renderers' (main, quick-note): ` +
      `written memory, idle and after the collections (MiB):`,
  );
  console.log(
    `  ${cell("round", 6)}${cell("nodes")}${cell("listeners")}${cell("heap")}${cell("qn nodes")}${cell("qn lsnrs")}${cell("qn heap")}` +
      `${cell("tree")}${cell("program")}${cell("prg wrtn")}${cell("rdr idle")}${cell("renderer")}${cell("qn idle")}${cell("qn rdr")}   other renderers   collections`,
  );
  const record = async (round) => {
    const figures = await measure(program, main, quick, round);
    rows.push(figures);
    printRow(figures);
  };
  await record(0);
  const started = Date.now();
  for (let round = 1; round <= rounds; round++) {
    await oneRound({ main, mainId: target.id, program, round });
    if (round === 1 || round % every === 0 || round === rounds || snapshotRounds.has(round)) await record(round);
    if (snapshotRounds.has(round)) {
      await writeSnapshot(main, `${snapshotFile}.${round}.main`);
      const quickNow = await quick();
      if (quickNow) await writeSnapshot(quickNow, `${snapshotFile}.${round}.quick`);
    }
  }
  const minutes = (Date.now() - started) / 60000;
  if (snapshotFile) await writeSnapshot(main, snapshotFile);
  const first = rows.find((r) => r.round === 1) ?? rows[0];
  const last = rows[rows.length - 1];
  // The figure that says whether use keeps memory: each renderer's written memory after the
  // collections, the last row against the first from round 10 on (the engine's caches of a
  // page's use, compiled code, decoded images and the allocator's pools, have had ten rounds
  // to fill by then), and how fast it still grows from there: the least-squares slope over
  // those rows, per 10 rounds, so a short run tells a level from a climb.
  const tenth = rows.find((r) => r.round >= 10);
  if (tenth && tenth !== last) {
    const later = rows.filter((r) => r.round >= tenth.round);
    const figure = (pick) => (pick(tenth) && pick(last) ? { ratio: pick(last) / pick(tenth), perTenKiB: slopePerRound(later, pick) * 10 } : null);
    headline = { from: tenth.round, to: last.round, main: figure((r) => r.renderers.main), quick: figure((r) => r.renderers.quick) };
    const flat = (name, pick) => `${name} ${flatness(figure(pick))}${pick(tenth) && pick(last) ? ` (${mib(pick(tenth))} -> ${mib(pick(last))} MiB)` : ""}`;
    console.log(
      `FLAT after the collections, round ${tenth.round} -> ${last.round}, written memory (within 1.10x is flat): ` +
        `${flat("main renderer", (r) => r.renderers.main)}; ${flat("quick-note renderer", (r) => r.renderers.quick)}; ` +
        `${flat("program", (r) => r.programWrittenKiB)}` +
        (snapshotRounds.size > 0 ? ` (heap snapshots were taken at rounds ${[...snapshotRounds].join(", ")}: rows after the first are not comparable)` : ""),
    );
    for (const name of ["main", "quick"]) {
      if (!later.every((r) => r.parts?.[name])) continue;
      const perTen = PARTS.map((part) => [part, slopePerRound(later, (r) => r.parts[name].get(part) ?? 0) * 10]);
      console.log(`  ${name} renderer's slope by part, round ${tenth.round} on (MiB per 10 rounds): ${perTen.map(([part, kib]) => `${part} ${kib >= 0 ? "+" : ""}${(kib / 1024).toFixed(2)}`).join(", ")}`);
    }
  }
  const ratio = (pick) => (pick(first) && pick(last) ? `${(pick(last) / pick(first)).toFixed(2)}x` : "—");
  console.log(
    `after ${rounds} rounds (${minutes.toFixed(1)} min) against round 1: nodes ${ratio((r) => r.main.nodes)}, ` +
      `listeners ${ratio((r) => r.main.listeners)}, heap ${ratio((r) => r.main.heapKiB)}, tree private ${ratio((r) => r.treeKiB)}, ` +
      `the program's own process (written) ${ratio((r) => r.programWrittenKiB)}`,
  );
  console.log(
    `  renderers' written private memory after the collections: main ${ratio((r) => r.renderers.main)}, quick-note ${ratio((r) => r.renderers.quick)}` +
      `; idle: main ${ratio((r) => r.idle.main)}, quick-note ${ratio((r) => r.idle.quick)}` +
      (last.quick && first.quick ? `; quick-note heap ${ratio((r) => r.quick.heapKiB)}` : ""),
  );
  if (tenth && tenth !== last) {
    const since = (pick) => (pick(tenth) && pick(last) ? `${(pick(last) / pick(tenth)).toFixed(2)}x` : "—");
    console.log(
      `  against round ${tenth.round}: heap ${since((r) => r.main.heapKiB)}, quick-note heap ${since((r) => r.quick?.heapKiB)}, ` +
        `nodes ${since((r) => r.main.nodes)}, listeners ${since((r) => r.main.listeners)}`,
    );
  }
  if (last.parts && first.parts) {
    for (const name of ["main", "quick"]) {
      if (!last.parts[name] || !first.parts[name]) continue;
      const grown = PARTS.map((part) => [part, (last.parts[name].get(part) ?? 0) - (first.parts[name].get(part) ?? 0)]);
      console.log(`  ${name} renderer's growth by part (MiB): ${grown.map(([part, kib]) => `${part} ${kib >= 0 ? "+" : ""}${mib(kib)}`).join(", ")}`);
    }
  }
  if (showMappings) {
    const segments = sharedSegments(mainRenderer).filter(([, , written]) => written > 0);
    console.log(`  main renderer's shared memory now by segment size: ${segments.map(([kib, count, written]) => `${count} x ${kib} KiB (written ${written})`).join(", ") || "none"}`);
    // What of the growth is the engine's caches, which it lets go when memory runs short,
    // and what is held.
    for (const page of [main, await quick()]) await page?.send("Memory.simulatePressureNotification", { level: "critical" });
    await sleep(1500);
    const { main: mainNow, quick: quickNow } = renderersOf(program);
    console.log(
      `  after the engine's answer to critical memory pressure: main renderer ${mib(mainNow)} (${PARTS.map((part) => `${part} ${mib(partsOf(mainRenderer).get(part) ?? 0)}`).join(", ")})` +
        (quickNow === null ? "" : `, quick-note renderer ${mib(quickNow)}`),
    );
  }
  console.log(`against the fresh start: nodes ${last.main.nodes} vs ${rows[0].main.nodes}, listeners ${last.main.listeners} vs ${rows[0].main.listeners}`);
  quickPage?.close();
  main.close();
} finally {
  await program.stop();
  display.stop();
  rmSync(home, { recursive: true, force: true });
}
if (process.env.QORVEX_SOAK_SUMMARY) writeFileSync(process.env.QORVEX_SOAK_SUMMARY, JSON.stringify(headline));
if (baseRun) {
  const base = await baseRun;
  if (headline && base) {
    console.log(
      `PAIRED, the two builds at the same time, round ${headline.from} -> ${headline.to}: main renderer ${flatness(headline.main)} against the base's ${flatness(base.main)}; ` +
        `quick-note renderer ${flatness(headline.quick)} against ${flatness(base.quick)}`,
    );
  }
}
