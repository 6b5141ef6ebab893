// A heap snapshot of the page (the DevTools' format) read into what the benchmarks ask of it:
// each object's kind, name, id and own size, and the shortest path to it from the root over
// strong edges.
import { createWriteStream, readFileSync } from "node:fs";

export function readSnapshot(file) {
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

// The path to `node` from the root, its last `hops` steps.
export function pathOf(heap, node, hops = 8) {
  const parts = [];
  for (let at = node, i = 0; at !== 0 && i < hops; at = heap.parent[at], i++) {
    parts.push(`${heap.type(heap.parent[at])}:${heap.name(heap.parent[at]).slice(0, 24)}${heap.via[at]}`);
  }
  return parts.reverse().join(" > ");
}

// Takes a snapshot of the page over its DevTools session into `file`.
export async function writeSnapshot(page, file) {
  const out = createWriteStream(file);
  const off = page.onEvent((msg) => {
    if (msg.method === "HeapProfiler.addHeapSnapshotChunk") out.write(msg.params.chunk);
  });
  await page.send("HeapProfiler.enable");
  await page.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  off();
  await new Promise((resolve) => out.end(resolve));
}
