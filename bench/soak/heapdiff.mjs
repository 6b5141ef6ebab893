// Compares two heap snapshots of one page taken in the same run (the soak's
// QORVEX_SOAK_SNAPSHOT_AT): what the heap holds by kind in each (the engine's compiled code
// apart from the page's own objects), and what grew between them, net of what was freed,
// by the object it hangs from that was there in both (with its path from the window), and
// the compiled code by kind.
//
// The engine's DOM objects ("native") do not always keep their ids from one snapshot to the
// next: a row of them can show as grown when they were only numbered anew (the quick-note
// page's twenty link elements showed as twenty new ones while its head held the same twenty).
// Read such a row against the page's own counts (Memory.getDOMCounters in the soak's rows).
//
//   node --max-old-space-size=8000 bench/soak/heapdiff.mjs earlier.heapsnapshot later.heapsnapshot [rows]
import { pathOf, readSnapshot as load } from "./heapSnapshot.mjs";

const [earlierFile, laterFile, rowsArg] = process.argv.slice(2);
const rows = Number(rowsArg ?? 25);
const earlier = load(earlierFile);
const later = load(laterFile);

// The page's objects apart from the engine's compiled code (which grows as more functions
// are optimised, and is no object the page keeps) and from the engine's own DOM objects.
function kinds(heap) {
  const sums = { code: 0, native: 0, other: 0 };
  for (let i = 0; i < heap.count; i++) {
    const type = heap.type(i);
    sums[type === "code" || type === "native" ? type : "other"] += heap.size(i);
  }
  return sums;
}
const kib = (bytes) => (bytes / 1024).toFixed(1).padStart(9);
const [a, b] = [kinds(earlier), kinds(later)];
console.log(`KiB            earlier      later     change`);
for (const kind of ["other", "native", "code"]) console.log(`${(kind === "other" ? "JS objects" : kind).padEnd(12)}${kib(a[kind])}  ${kib(b[kind])}  ${kib(b[kind] - a[kind])}`);

// The compiled code by kind, with how many of each: functions compiled to bytecode, the
// baseline and optimised code made of them as they run hot, and the feedback that guides it.
// A page that makes new functions or scripts as it is used grows in bytecode and scripts; the
// engine tiering up grows in optimised and baseline code over the same functions.
function codeKind(name) {
  if (name === "system / BytecodeArray" || name === "(bytecode offset table)") return "bytecode";
  if (name === "(BASELINE code)") return "baseline code";
  if (name === "(code deopt data)") return "optimised code's deopt data";
  if (name.startsWith("system / Feedback") || name === "system / AllocationSite" || name === "system / LoadHandler") return "feedback";
  if (/^(qorvex|blob|data|https?):/.test(name)) return "scripts";
  return "other (functions, code objects)";
}
function codeKinds(heap) {
  const sums = new Map();
  for (let i = 0; i < heap.count; i++) {
    if (heap.type(i) !== "code") continue;
    const kind = codeKind(heap.name(i));
    const entry = sums.get(kind) ?? { objects: 0, bytes: 0 };
    entry.objects += 1;
    entry.bytes += heap.size(i);
    sums.set(kind, entry);
  }
  return sums;
}
const [codeA, codeB] = [codeKinds(earlier), codeKinds(later)];
console.log(`\ncompiled code (objects, KiB)     earlier              later`);
for (const kind of codeB.keys()) {
  const [x, y] = [codeA.get(kind) ?? { objects: 0, bytes: 0 }, codeB.get(kind)];
  console.log(`${kind.padEnd(32)}${String(x.objects).padStart(7)} ${kib(x.bytes)}  ${String(y.objects).padStart(7)} ${kib(y.bytes)}`);
}

// Each object only one snapshot has is counted (added in the later, taken away in the
// earlier) at the object it hangs from that both have.
const net = new Map();
function tally(heap, other, sign) {
  for (let i = 0; i < heap.count; i++) {
    if (other.byId.has(heap.id(i)) || heap.parent[i] === -1 || heap.type(i) === "code") continue;
    let top = i;
    while (top !== 0 && !other.byId.has(heap.id(heap.parent[top]))) top = heap.parent[top];
    const key = `${heap.id(heap.parent[top])}${heap.via[top]}`;
    const entry = net.get(key) ?? { objects: 0, bytes: 0, path: pathOf(heap, top), names: new Map() };
    entry.objects += sign;
    entry.bytes += sign * heap.size(i);
    // What the grown objects are, by their kind and name (a constructor, a string's start).
    const name = `${heap.type(i)}:${heap.name(i).slice(0, 40)}`;
    entry.names.set(name, (entry.names.get(name) ?? 0) + sign);
    net.set(key, entry);
  }
}
tally(later, earlier, 1);
tally(earlier, later, -1);
const sorted = [...net.values()].sort((x, y) => y.bytes - x.bytes);
console.log(`\ngrown, net of what was freed (objects, KiB, where it hangs):`);
for (const entry of sorted.slice(0, rows)) {
  console.log(`${String(entry.objects).padStart(7)} ${kib(entry.bytes)}  ${entry.path}`);
  const most = [...entry.names].filter(([, n]) => n !== 0).sort((x, y) => Math.abs(y[1]) - Math.abs(x[1])).slice(0, 4);
  if (most.length > 0) console.log(`                   of which: ${most.map(([name, n]) => `${n > 0 ? "+" : ""}${n} ${name}`).join(", ")}`);
}
