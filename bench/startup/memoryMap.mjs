// A process's private memory as /proc tells it: by mapping, by the web engine's part that
// reserved it, and for a whole process tree.
import { readFileSync } from "node:fs";
import { processTree } from "./processTree.mjs";

export const mib = (kib) => (kib / 1024).toFixed(1);

// A process's mappings: range, permissions, file name ("" for anonymous memory) and private
// pages, clean and written, in KiB.
export function readMappings(pid) {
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
function anonymousParts(mappings) {
  const reservations = [];
  for (const m of mappings) {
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

export const PARTS = ["script heap", "compiled code", "DOM heap", "partition allocator", "allocator's main pool", "thread pools and stacks"];

// A page process's written memory by part, in KiB, in the order of PARTS.
export function pageParts(pid) {
  const mappings = readMappings(pid);
  const parts = anonymousParts(mappings);
  parts.set("allocator's main pool", mappings.filter((m) => m.name === "[heap]").reduce((sum, m) => sum + m.written, 0));
  return PARTS.map((part) => parts.get(part) ?? 0);
}

// The parts in one order, so that lines taken one after another read as columns.
export const partsLine = (pid) => {
  const kib = pageParts(pid);
  return PARTS.map((part, i) => `${part} ${mib(kib[i])}`).join(", ");
};

// The memory that belongs to the process tree alone: its private pages, clean and dirty,
// without the shared libraries and files that resident memory also counts. Returns the total
// and each process's share, named by its role (the engine's processes by their --type). Also
// the part of it the processes wrote: a page of a library counts as private only while no
// other process maps it, so on a machine running other copies of the engine the total moves
// with them, and the written part does not.
export function treePrivateKiB(root) {
  const processes = [];
  for (const { pid, role } of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      let kib = 0;
      for (const [, value] of rollup.matchAll(/^Private_(?:Clean|Dirty|Hugetlb):\s+(\d+)/gm)) kib += Number(value);
      const written = Number(rollup.match(/^Private_Dirty:\s+(\d+)/m)?.[1] ?? 0);
      processes.push({ pid, role, kib, written });
    } catch {
      // the process ended meanwhile
    }
  }
  return {
    total: processes.reduce((sum, p) => sum + p.kib, 0),
    written: processes.reduce((sum, p) => sum + p.written, 0),
    processes,
  };
}
