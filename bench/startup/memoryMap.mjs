// A process tree's private memory as /proc tells it, and the MiB it is printed in.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { processTree } from "./processTree.mjs";

// A page of a file that the system has not yet written to disk reads as written (dirty) in
// every process that maps it, so a program built a minute before read a few MiB more than the
// same program built an hour before (about 2.3 MiB for a freshly linked binary). Every bench
// that reads memory imports this module: the files are flushed once here, before any start.
execFileSync("sync");

export const mib = (kib) => (kib / 1024).toFixed(1);

// The times after the window showed at which idle memory is read, in ms, soonest first
// (QORVEX_BENCH_IDLE_MS, default 5000,15000).
export const idleTimes = (process.env.QORVEX_BENCH_IDLE_MS ?? "5000,15000")
  .split(",")
  .map(Number)
  .filter((ms) => ms > 0)
  .sort((a, b) => a - b);

// One process's private pages in KiB, clean and dirty (`kib`), and the part it wrote
// (`written`); null once the process has ended.
export function processPrivateKiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    let kib = 0;
    for (const [, value] of rollup.matchAll(/^Private_(?:Clean|Dirty|Hugetlb):\s+(\d+)/gm)) kib += Number(value);
    return { kib, written: Number(rollup.match(/^Private_Dirty:\s+(\d+)/m)?.[1] ?? 0) };
  } catch {
    return null;
  }
}

// The memory that belongs to the process tree alone: its private pages, clean and dirty,
// without the shared libraries and files that resident memory also counts. Returns the total
// and each process's share, named by its role (the engine's processes by their --type). Also
// the part of it the processes wrote: a page of a library counts as private only while no
// other process maps it, so on a machine running other copies of the engine the total moves
// with them, and the written part does not.
export function treePrivateKiB(root) {
  const processes = [];
  for (const { pid, role } of processTree(root)) {
    const own = processPrivateKiB(pid);
    if (own) processes.push({ pid, role, ...own });
  }
  return {
    total: processes.reduce((sum, p) => sum + p.kib, 0),
    written: processes.reduce((sum, p) => sum + p.written, 0),
    processes,
  };
}
