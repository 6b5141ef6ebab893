// Compares two heap snapshots of one page taken in the same run (the soak's
// QORVEX_SOAK_SNAPSHOT_AT): what the heap holds by kind in each (the engine's compiled code
// apart from the page's own objects), and what grew between them, net of what was freed,
// by the object it hangs from that was there in both (with its path from the window), and
// the compiled code by kind.
//
//   node --max-old-space-size=8000 bench/soak/heapdiff.mjs earlier.heapsnapshot later.heapsnapshot [rows]
import { readFileSync } from "node:fs";

function load(file) {
  const json = JSON.parse(readFileSync(file, "utf8"));
  const meta = json.snapshot.meta;
  const nodeWidth = meta.node_fields.length;
  const edgeWidth = meta.edge_fields.length;
  const field = (name) => meta.node_fields.indexOf(name);
  const [typeAt, nameAt, idAt, sizeAt, edgesAt] = ["type", "name", "id", "self_size", "edge_count"].map(field);
  const [edgeTypeAt, edgeNameAt, edgeToAt] = ["type", "name_or_index", "to_node"].map((name) => meta.edge_fields.indexOf(name));
  const { nodes, edges, strings } = json;
  const count = nodes.length / nodeWidth;
  const heap = {
    count,
    type: (i) => meta.node_types[0][nodes[i * nodeWidth + typeAt]],
    name: (i) => strings[nodes[i * nodeWidth + nameAt]],
    id: (i) => nodes[i * nodeWidth + idAt],
    size: (i) => nodes[i * nodeWidth + sizeAt],
  };
  // The shortest path from the root to each object, over strong edges.
  const firstEdge = new Uint32Array(count + 1);
  for (let i = 0, e = 0; i < count; i++) {
    firstEdge[i] = e;
    e += nodes[i * nodeWidth + edgesAt] * edgeWidth;
  }
  firstEdge[count] = edges.length;
  heap.parent = new Int32Array(count).fill(-1);
  heap.via = new Array(count);
  heap.parent[0] = 0;
  const queue = [0];
  for (let at = 0; at < queue.length; at++) {
    const from = queue[at];
    for (let e = firstEdge[from]; e < firstEdge[from + 1]; e += edgeWidth) {
      const kind = meta.edge_types[0][edges[e + edgeTypeAt]];
      const to = edges[e + edgeToAt] / nodeWidth;
      if (kind === "weak" || heap.parent[to] !== -1) continue;
      heap.parent[to] = from;
      heap.via[to] = kind === "element" || kind === "hidden" ? "[]" : `.${strings[edges[e + edgeNameAt]]}`;
      queue.push(to);
    }
  }
  heap.byId = new Map();
  for (let i = 0; i < count; i++) heap.byId.set(heap.id(i), i);
  return heap;
}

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

function pathOf(heap, node, hops = 8) {
  const parts = [];
  for (let at = node, i = 0; at !== 0 && i < hops; at = heap.parent[at], i++) {
    parts.push(`${heap.type(heap.parent[at])}:${heap.name(heap.parent[at]).slice(0, 24)}${heap.via[at]}`);
  }
  return parts.reverse().join(" > ");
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
    const entry = net.get(key) ?? { objects: 0, bytes: 0, path: pathOf(heap, top) };
    entry.objects += sign;
    entry.bytes += sign * heap.size(i);
    net.set(key, entry);
  }
}
tally(later, earlier, 1);
tally(earlier, later, -1);
const sorted = [...net.values()].sort((x, y) => y.bytes - x.bytes);
console.log(`\ngrown, net of what was freed (objects, KiB, where it hangs):`);
for (const entry of sorted.slice(0, rows)) console.log(`${String(entry.objects).padStart(7)} ${kib(entry.bytes)}  ${entry.path}`);
