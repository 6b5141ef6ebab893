// @vitest-environment node
// Which feature imports which, read from the sources, is the list docs/ARCHITECTURE.md gives,
// and that list has no cycle. The lint's zones only check that a feature is reached through its
// public entry; two features importing each other's entries pass them, and fail here.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { featureFolders } from "./featureFolders";

const web = fileURLToPath(new URL("..", import.meta.url));

type Graph = Map<string, Set<string>>;

const FEATURES = featureFolders(web);

// The feature a path (relative to web/, with "/") lies in, or null for app, shared and core.
const featureOf = (file: string) => FEATURES.find((feature) => file.startsWith(`${feature}/`)) ?? null;

// Tests and their helpers may reach further (through testing.ts); the graph is the program's.
const isTestCode = (file: string) => /\.test\.tsx?$|^test\w*\.ts$/.test(path.posix.basename(file));

function sourceFiles(folder: string): string[] {
  return readdirSync(path.join(web, folder), { withFileTypes: true }).flatMap((entry) => {
    const file = `${folder}/${entry.name}`;
    if (entry.isDirectory()) return sourceFiles(file);
    return /\.tsx?$/.test(entry.name) ? [file] : [];
  });
}

// Static, type-only, re-exporting and dynamic imports alike.
const IMPORT = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)["']([^"']+)["']/g;

function featureGraph(files: Array<[string, string]>): Graph {
  const graph: Graph = new Map(FEATURES.map((feature) => [feature, new Set<string>()]));
  for (const [file, text] of files) {
    const from = featureOf(file);
    if (from === null || isTestCode(file)) continue;
    for (const [, specifier] of text.matchAll(IMPORT)) {
      if (!specifier.startsWith(".")) continue;
      const to = featureOf(path.posix.join(path.posix.dirname(file), specifier));
      if (to !== null && to !== from) graph.get(from)?.add(to);
    }
  }
  return graph;
}

// One cycle of the graph as its features, the first repeated at the end; null when it has none.
function findCycle(graph: Graph): string[] | null {
  const done = new Set<string>();
  const visit = (feature: string, trail: string[]): string[] | null => {
    const at = trail.indexOf(feature);
    if (at >= 0) return [...trail.slice(at), feature];
    if (done.has(feature)) return null;
    for (const next of graph.get(feature) ?? []) {
      const cycle = visit(next, [...trail, feature]);
      if (cycle) return cycle;
    }
    done.add(feature);
    return null;
  };
  for (const feature of graph.keys()) {
    const cycle = visit(feature, []);
    if (cycle) return cycle;
  }
  return null;
}

// The architecture's sentence "Which feature imports which (no cycle): `a` none; `b` and `c`
// a and d; ..." as a graph. A feature is named by its folder's last part.
function documentedGraph(architecture: string): Graph {
  const start = architecture.indexOf("Which feature imports which (no cycle):");
  if (start < 0) throw new Error('docs/ARCHITECTURE.md no longer says "Which feature imports which (no cycle):"');
  const sentence = architecture
    .slice(architecture.indexOf(":", start) + 1, architecture.indexOf(". ", start))
    .replace(/\([^)]*\)/g, "")
    .replace(/\s+/g, " ");
  const byName = new Map(FEATURES.map((feature) => [feature.split("/").at(-1) ?? feature, feature]));
  const feature = (name: string) => {
    const found = byName.get(name.split("/").at(-1) ?? name);
    if (!found) throw new Error(`docs/ARCHITECTURE.md names "${name}", which is no feature`);
    return found;
  };
  const graph: Graph = new Map();
  for (const clause of sentence.split(";")) {
    const importers = [...clause.matchAll(/`([^`]+)`/g)].map((match) => feature(match[1]));
    const imported = clause.slice(clause.lastIndexOf("`") + 1).trim();
    const names = imported === "none" ? [] : imported.split(/,\s*|\s+and\s+/).filter(Boolean);
    for (const importer of importers) graph.set(importer, new Set(names.map(feature)));
  }
  return graph;
}

const asRecord = (graph: Graph) =>
  Object.fromEntries([...graph].map(([feature, imported]) => [feature, [...imported].sort()]).sort());

describe("the features' import graph", () => {
  const sources = FEATURES.flatMap(sourceFiles).map((file): [string, string] => [file, readFileSync(path.join(web, file), "utf8")]);
  const documented = documentedGraph(readFileSync(path.join(web, "../docs/ARCHITECTURE.md"), "utf8"));

  it("is the one docs/ARCHITECTURE.md gives, every feature named", () => {
    expect(asRecord(featureGraph(sources))).toEqual(asRecord(documented));
  });

  it("has no cycle as documented", () => {
    expect(findCycle(documented)).toBeNull();
  });

  // Each feature's public entry imported by the feature that entry already imports.
  it.each([
    ["productivity/focus/planted.ts", 'import { TaskStore } from "../tasks/public";', ["productivity/focus", "productivity/tasks", "productivity/focus"]],
    ["device/planted.ts", 'export const cloud = () => import("../cloud/public");', ["device", "cloud", "device"]],
    ["productivity/habits/planted.ts", 'export type { Task } from "../tasks/public";', ["productivity/habits", "productivity/tasks", "productivity/habits"]],
  ])("finds the cycle %s makes: %s", (file, source, cycle) => {
    const graph = featureGraph([...sources, [file, source]]);
    expect(asRecord(graph)).not.toEqual(asRecord(documented));
    expect(findCycle(graph)).toEqual(cycle);
  });
});
