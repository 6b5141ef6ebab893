// Where the idle memory of a start with 10,000 tasks goes: one start, the page's renderer held
// until the heap sampler is attached, then the same steps as bench/scale before its idle
// reading (the start, 3 s, the page opens). It prints the private memory of each process, the
// page's heap, and the heap's samples by the function that allocated them, both idle and after
// a full collection: the difference is the garbage the start left to the engine. It also
// prints the long tasks by the step they came in (the start from "ready", each page open), the
// page's own collections with the heap they found and the step they landed in, and watches the
// heap for QORVEX_MEMORY_WATCH_S seconds (default 40) to see whether the engine collects it by
// itself.
//
//   QORVEX_MEMORY_TASKS (default 10000), QORVEX_MEMORY_TOP (default 25)
//   QORVEX_MEMORY_OLDER=1: the documents as an older version left them, so the measured start
//   rewrites the task list in the background (no settling start before it)
import { rmSync } from "node:fs";
import { sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { until as untilWithin } from "../../tests/e2e/lib/desktop.mjs";
import { CdpSession, listTargets } from "../../tests/e2e/lib/cdp.mjs";
import { IDLE_OPENS, PAGE_READY, openPage, settleInProgramOrder, writeProfile } from "./profiles.mjs";
import { treePrivateKiB } from "../startup/memoryMap.mjs";

const tasks = Number(process.env.QORVEX_MEMORY_TASKS ?? 10000);
const top = Number(process.env.QORVEX_MEMORY_TOP ?? 25);
const watchSeconds = Number(process.env.QORVEX_MEMORY_WATCH_S ?? 40);
// Allocation tracking slows the page and changes when the engine collects: QORVEX_MEMORY_TRACK=0
// leaves it out, for the heap's course and the processes' memory as an ordinary start has them.
const tracking = process.env.QORVEX_MEMORY_TRACK !== "0";
const until = (what, test) => untilWithin(test, what, 120000);

const pages = IDLE_OPENS.map((label) => [label, PAGE_READY[label]]);

const mib = (bytes) => (bytes / 1048576).toFixed(1);

const display = await startDisplay();
const older = process.env.QORVEX_MEMORY_OLDER === "1";
const home = writeProfile({ tasks, notes: 1000, days: 365, older });
try {
  if (!older) await settleInProgramOrder(display.display, home);
  const program = await startProgram({ display: display.display, home, env: { QTWEBENGINE_CHROMIUM_FLAGS: [process.env.QTWEBENGINE_CHROMIUM_FLAGS, "--renderer-startup-dialog"].filter(Boolean).join(" ") } });
  try {
    const renderer = await until("the page's renderer waiting", () => Number(program.output().match(/Renderer \((\d+)\) paused/)?.[1]));
    const target = await until("the page's target", async () => (await listTargets(program.debugPort).catch(() => [])).find((t) => t.type === "page"));
    const page = await CdpSession.open(target);
    try {
      const attached = Promise.all([
        page.send("HeapProfiler.enable"),
        tracking ? page.send("HeapProfiler.startTrackingHeapObjects", { trackAllocations: true }) : null,
      ]);
      await sleep(100);
      process.kill(renderer, "SIGUSR1");
      await attached;
      // The page heap's size every 100 ms, beside the start's marks: a fall is a collection.
      const timeline = [];
      let polling = true;
      const poll = (async () => {
        while (polling) {
          const at = Date.now();
          const { usedSize } = await page.send("Runtime.getHeapUsage").catch(() => ({ usedSize: null }));
          timeline.push([at, usedSize]);
          await sleep(100);
        }
      })();
      await page.waitFor(`performance.getEntriesByName("qorvex:ready").length > 0`, 120000);
      await page.evaluate(`(() => {
        window.__memoryLong = [];
        new PerformanceObserver((list) => window.__memoryLong.push(...list.getEntries().map((e) => [e.startTime, e.duration]))).observe({ type: "longtask" });
      })()`);
      // Where each step begins on the page's clock, to tell which step a long task or a
      // collection came in.
      const steps = [["ready", Number(await page.evaluate(`performance.getEntriesByName("qorvex:ready")[0].startTime`))]];
      await sleep(3000);
      for (const [label, ready] of pages) {
        steps.push([`${label} open`, Number(await page.evaluate("performance.now()"))]);
        await openPage(page, label, ready);
        await sleep(500);
      }
      steps.push(["rest", Number(await page.evaluate("performance.now()"))]);
      await sleep(1500);
      const usage = async () => {
        const { usedSize, totalSize } = await page.send("Runtime.getHeapUsage");
        return { usedSize, totalSize };
      };
      const report = async (label) => {
        const { total, processes } = treePrivateKiB(program.proc.pid);
        const heap = await usage();
        console.log(`${label}: tree ${mib(total * 1024)} MiB; ` +
          processes.map((p) => `${p.role} ${mib(p.kib * 1024)}`).join(", ") +
          `; page heap used ${mib(heap.usedSize)} of ${mib(heap.totalSize)} MiB`);
        return heap;
      };
      polling = false;
      await poll;
      const origin = JSON.parse(await page.evaluate(`JSON.stringify([performance.timeOrigin, performance.getEntriesByType("mark").map((m) => [m.name.replace(/^qorvex:/, ""), m.startTime])])`));
      const marks = origin[1].map(([name, at]) => [name, origin[0] + at]);
      console.log("page heap used (MiB) through the start, with the marks:");
      const line = [];
      let before = 0;
      for (const [at, used] of timeline) {
        const passed = marks.filter(([, m]) => m <= at && m > before).map(([name]) => `<${name}>`);
        before = at;
        line.push(`${passed.join("")}${used === null ? "?" : mib(used)}`);
      }
      console.log(`  ${line.join(" ")}`);
      await report("idle");
      const long = JSON.parse(await page.evaluate("JSON.stringify(window.__memoryLong)"));
      const collections = JSON.parse(await page.evaluate(`JSON.stringify(performance.getEntriesByName("qorvex:collection").map((m) => [m.startTime, m.duration, m.detail?.heapBytes ?? null]))`));
      const stepOf = (at) => steps.filter(([, begun]) => begun <= at).at(-1)?.[0] ?? "before ready";
      const byStep = new Map(steps.map(([name]) => [name, []]));
      for (const [at, ms] of long) byStep.get(stepOf(at))?.push(Math.round(ms));
      console.log(`long tasks from "ready" to idle (ms) by the step they came in: ` +
        [...byStep].map(([name, all]) => `${name} [${all.join(", ")}]`).join("; "));
      console.log(`the page's own collections (ms after "ready", ms taken, heap MiB then, step): ` +
        (collections.map(([at, ms, heap]) => `${Math.round(at - steps[0][1])} ${Math.round(ms)} ${heap === null ? "?" : mib(heap)} ${stepOf(at)}`).join("; ") || "none"));
      if (tracking) {
        // The allocations since the renderer started, by the function that made them, against
        // what of them is still alive: made − alive is what the start and the opens threw away.
        const chunks = [];
        const off = page.onEvent((event) => {
          if (event.method === "HeapProfiler.addHeapSnapshotChunk") chunks.push(event.params.chunk);
        });
        await page.send("HeapProfiler.stopTrackingHeapObjects", { reportProgress: false });
        off();
        const snapshot = JSON.parse(chunks.join(""));
        chunks.length = 0;
        const meta = snapshot.snapshot.meta;
        const nodeFields = meta.node_fields.length;
        const sizeAt = meta.node_fields.indexOf("self_size");
        const traceAt = meta.node_fields.indexOf("trace_node_id");
        const alive = new Map();
        for (let i = 0; i < snapshot.nodes.length; i += nodeFields) {
          const id = snapshot.nodes[i + traceAt];
          if (id) alive.set(id, (alive.get(id) ?? 0) + snapshot.nodes[i + sizeAt]);
        }
        const infos = snapshot.trace_function_infos;
        const infoFields = meta.trace_function_info_fields.length;
        const siteOf = (index) => {
          const at = index * infoFields;
          const name = snapshot.strings[infos[at + 1]];
          const script = String(snapshot.strings[infos[at + 2]] ?? "");
          return { own: script !== "" && !script.includes("node_modules"), label: `${name || "(anonymous)"} ${script.replace(/^.*\//, "")}:${infos[at + 4]}:${infos[at + 5]}` };
        };
        const made = new Map();
        const kept = new Map();
        const walk = (node, site) => {
          const [id, info, , size, children] = node;
          const here = siteOf(info);
          const label = here.own ? here.label : (site ?? here.label);
          // A node's size counts its own allocations only; children carry theirs.
          made.set(label, (made.get(label) ?? 0) + size);
          kept.set(label, (kept.get(label) ?? 0) + (alive.get(id) ?? 0));
          for (let c = 0; c < children.length; c += 5) walk(children.slice(c, c + 5), label);
        };
        const traces = snapshot.trace_tree;
        for (let c = 0; c < traces.length; c += 5) walk(traces.slice(c, c + 5), null);
        const thrown = [...made].map(([label, size]) => [label, size - (kept.get(label) ?? 0), size]).sort((a, b) => b[1] - a[1]);
        console.log(`allocated ${mib([...made.values()].reduce((a, b) => a + b, 0))} MiB, alive ${mib([...kept.values()].reduce((a, b) => a + b, 0))} MiB; thrown away by site (thrown / made MiB):`);
        for (const [label, size, all] of thrown.slice(0, top)) console.log(`  ${mib(size).padStart(7)} ${mib(all).padStart(7)}  ${label}`);
      }
      console.log(`watching the page heap for ${watchSeconds} s (used MiB each 2 s):`);
      const watched = [];
      for (let s = 0; s < watchSeconds; s += 2) {
        watched.push(mib((await usage()).usedSize));
        await sleep(2000);
      }
      console.log(`  ${watched.join(" ")}`);
      await report("settled");
      await page.send("HeapProfiler.collectGarbage");
      await sleep(1000);
      await report("held");
    } finally {
      page.close();
    }
  } finally {
    await program.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true });
  display.stop();
}
