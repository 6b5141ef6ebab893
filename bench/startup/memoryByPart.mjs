// What a process of the engine holds, by the part of the engine that holds it, read from /proc.
import { readFileSync } from "node:fs";
import { mib } from "./memoryMap.mjs";

// A process's mappings as /proc tells them: range, permissions, file name ("" for anonymous
// memory) and private pages, clean and written, in KiB.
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

export const PARTS = ["script heap", "compiled code", "DOM heap", "partition allocator", "allocator's main pool", "thread pools and stacks", "shared memory"];

// A process's written memory by part, in KiB: the anonymous parts above, the allocator's main
// pool ([heap], a mapping of its own) and shared memory (the engine's segments of decoded
// images, glyphs and bitmaps, which it maps from /dev/shm or memfd).
export function partsOf(pid) {
  const mappings = readMappings(pid);
  const parts = anonymousParts(mappings);
  const sum = (keep) => mappings.filter(keep).reduce((total, m) => total + m.written, 0);
  parts.set("allocator's main pool", sum((m) => m.name === "[heap]"));
  parts.set("shared memory", sum((m) => m.name.startsWith("/dev/shm/") || m.name.startsWith("/memfd:")));
  return parts;
}

// The parts in one order, so that lines taken one after another read as columns.
export const partsLine = (pid) => {
  const parts = partsOf(pid);
  return PARTS.map((part) => `${part} ${mib(parts.get(part) ?? 0)}`).join(", ");
};

// A process's shared memory by segment size, largest total first: [KiB per segment, how many,
// written KiB in all]. The engine's segments of one use come in one size (a tile of the
// page's raster, a canvas, a block of its discardable cache).
export function sharedSegments(pid) {
  const sizes = new Map();
  for (const m of readMappings(pid)) {
    if (!m.name.startsWith("/dev/shm/") && !m.name.startsWith("/memfd:")) continue;
    const kib = Number((m.end - m.start) / 1024n);
    const entry = sizes.get(kib) ?? [kib, 0, 0];
    entry[1] += 1;
    entry[2] += m.written;
    sizes.set(kib, entry);
  }
  return [...sizes.values()].sort((a, b) => b[2] - a[2]);
}
