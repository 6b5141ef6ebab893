// Cold start of the program to its page reporting ready (the main window appears), as the
// median of several runs, and the resident memory of the whole process tree once idle.
import { readFileSync, readdirSync } from "node:fs";
import { sleep, startDisplay, startProgram, waitForVisibleWindow } from "../../tests/e2e/lib/program.mjs";

const runs = Number(process.env.QORVEX_BENCH_RUNS ?? 5);

function childrenOf(pid) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  return out;
}

function treeRssKiB(root) {
  let total = 0;
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      total += Number(status.match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
    } catch {
      continue;
    }
    queue.push(...childrenOf(pid));
  }
  return total;
}

const display = await startDisplay();
const times = [];
let rss = 0;
try {
  for (let i = 0; i < runs; i++) {
    const program = await startProgram({ display: display.display });
    await waitForVisibleWindow(display.display, "Qorvex", 30000);
    times.push(Date.now() - program.started);
    if (i === runs - 1) {
      await sleep(5000);
      rss = treeRssKiB(program.proc.pid);
    }
    await program.stop();
  }
} finally {
  display.stop();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`cold start to ready: median ${median} ms over ${runs} runs (min ${times[0]}, max ${times.at(-1)})`);
console.log(`resident memory of the process tree when idle: ${(rss / 1024).toFixed(1)} MiB`);
