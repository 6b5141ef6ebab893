// Build step: the modules the main window's first frame is drawn with, its own and the icon
// package's, go in one chunk. Split by default they make a dozen files of a few hundred bytes
// each (a store, a button, the held images), and every file costs the page's thread about a
// millisecond of the loader's own work at the time that thread is what the frame waits for.
// A chunk made this way takes in every module it imports that no other such chunk holds, so
// the entry's modules are one too (else they would move into the frame's, which the entry
// would then wait for), React's packages another, and those the quick-note window draws with as
// well a third: that window loads neither the main window's frame nor its style sheets.
import type { Rollup } from "vite";
import { startModules } from "./mainWindowPreload";

export const START_CHUNKS = { entry: "index", react: "react", shared: "windowKit", frame: "firstFrame" } as const;

const quickNoteModule = "/app/quicknote/QuickNoteWindow.tsx";

const reactModule = (id: string) => /\/node_modules\/(react|react-dom|scheduler)\//.test(id) || id.startsWith("\0commonjsHelpers");

// The modules reached by static imports from `roots`, the roots among them.
function staticallyReached(roots: string[], info: Rollup.GetModuleInfo): Set<string> {
  const reached = new Set<string>();
  const visit = (id: string) => {
    if (reached.has(id)) return;
    reached.add(id);
    info(id)?.importedIds.forEach(visit);
  };
  roots.forEach(visit);
  return reached;
}

// The chunk of each module the main window loads before its first frame: React's; those the
// entries reach statically; those the first frame's start modules reach that the quick-note
// window's module does too; the first frame's own.
export function startChunks(moduleIds: Iterable<string>, info: Rollup.GetModuleInfo): Map<string, string> {
  const ids = [...moduleIds];
  const reachedFrom = (modules: string[]) => staticallyReached(ids.filter((id) => modules.some((module) => id.endsWith(module))), info);
  const chunks = new Map<string, string>();
  const assign = (modules: Iterable<string>, chunk: string) => {
    for (const id of modules) if (!chunks.has(id)) chunks.set(id, reactModule(id) ? START_CHUNKS.react : chunk);
  };
  assign(staticallyReached(ids.filter((id) => info(id)?.isEntry), info), START_CHUNKS.entry);
  const frame = reachedFrom(startModules);
  const quickNote = reachedFrom([quickNoteModule]);
  assign([...frame].filter((id) => quickNote.has(id)), START_CHUNKS.shared);
  assign(frame, START_CHUNKS.frame);
  return chunks;
}

// For `output.manualChunks`: the graph is whole by the time it is first called.
export function firstFrameChunk(): Rollup.GetManualChunk {
  let chunks: Map<string, string> | undefined;
  return (id, meta) => {
    chunks ??= startChunks(meta.getModuleIds(), meta.getModuleInfo);
    return chunks.get(id);
  };
}
