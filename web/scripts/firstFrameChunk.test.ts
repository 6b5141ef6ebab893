import { describe, expect, it } from "vitest";
import type { Rollup } from "vite";
import { firstFrameChunk, startChunks } from "./firstFrameChunk";

// A module graph: the page's entry and what it imports statically; the two start modules it
// imports dynamically, sharing a kit with the quick-note window and React with everyone; the
// rest of the main window, which the first frame asks for only by a dynamic import.
const graph: Record<string, { imports?: string[]; dynamic?: string[]; entry?: boolean }> = {
  "/w/index.html": { imports: ["/w/main.ts"], entry: true },
  "/w/main.ts": { imports: ["/w/core/bridge.ts", "/w/shared/styles/base.css"], dynamic: ["/w/app/start/start.tsx", "/w/app/start/firstFrame.ts", "/w/app/quicknote/QuickNoteWindow.tsx"] },
  "/w/core/bridge.ts": {},
  "/w/shared/styles/base.css": {},
  "/w/app/start/start.tsx": { imports: ["/w/node_modules/react-dom/client.js", "/w/core/bridge.ts", "/w/app/start/keys.ts"] },
  "/w/app/start/keys.ts": {},
  "/w/app/start/firstFrame.ts": { imports: ["/w/app/frame/AppRoot.tsx", "/w/shared/styles/main-window.css"], dynamic: ["/w/app/start/mainWindow.ts"] },
  "/w/app/frame/AppRoot.tsx": { imports: ["/w/shared/kit/Button.tsx", "/w/node_modules/@fluentui/react-icons/lib/atoms/svg/add.js"] },
  "/w/shared/styles/main-window.css": {},
  "/w/shared/kit/Button.tsx": { imports: ["/w/node_modules/react/index.js"] },
  "/w/node_modules/@fluentui/react-icons/lib/atoms/svg/add.js": { imports: ["/w/node_modules/react/index.js"] },
  "/w/node_modules/react/index.js": { imports: ["\0commonjsHelpers.js"] },
  "/w/node_modules/react-dom/client.js": { imports: ["/w/node_modules/scheduler/index.js", "/w/node_modules/react/index.js"] },
  "/w/node_modules/scheduler/index.js": {},
  "\0commonjsHelpers.js": {},
  "/w/app/quicknote/QuickNoteWindow.tsx": { imports: ["/w/shared/kit/Button.tsx", "/w/notes/editor.ts"] },
  "/w/notes/editor.ts": {},
  "/w/app/start/mainWindow.ts": { imports: ["/w/productivity/tasks/taskStore.ts", "/w/shared/kit/Button.tsx"] },
  "/w/productivity/tasks/taskStore.ts": {},
};

const info = ((id: string) => {
  const module = graph[id];
  return module && { id, isEntry: module.entry ?? false, importedIds: module.imports ?? [], dynamicallyImportedIds: module.dynamic ?? [] };
}) as unknown as Rollup.GetModuleInfo;

describe("the chunks of the main window's start", () => {
  const chunks = startChunks(Object.keys(graph), info);

  it.each([
    ["the page's entry", "/w/index.html", "index"],
    ["a module the entry imports", "/w/core/bridge.ts", "index"],
    ["a style sheet the entry imports", "/w/shared/styles/base.css", "index"],
    ["a module both the entry and a start module import", "/w/main.ts", "index"],
    ["a start module", "/w/app/start/start.tsx", "firstFrame"],
    ["the other start module", "/w/app/start/firstFrame.ts", "firstFrame"],
    ["a module of the frame", "/w/app/frame/AppRoot.tsx", "firstFrame"],
    ["the frame's style sheet", "/w/shared/styles/main-window.css", "firstFrame"],
    ["an icon of the frame", "/w/node_modules/@fluentui/react-icons/lib/atoms/svg/add.js", "firstFrame"],
    ["a module the quick-note window imports as well", "/w/shared/kit/Button.tsx", "windowKit"],
    ["React", "/w/node_modules/react/index.js", "react"],
    ["React's page renderer", "/w/node_modules/react-dom/client.js", "react"],
    ["React's scheduler", "/w/node_modules/scheduler/index.js", "react"],
    ["the helpers of React's packages", "\0commonjsHelpers.js", "react"],
    ["the quick-note window", "/w/app/quicknote/QuickNoteWindow.tsx", undefined],
    ["a module only the quick-note window imports", "/w/notes/editor.ts", undefined],
    ["the rest of the main window, imported dynamically", "/w/app/start/mainWindow.ts", undefined],
    ["a module only the rest imports", "/w/productivity/tasks/taskStore.ts", undefined],
  ])("puts %s (%s) in %s", (_what, id, chunk) => {
    expect(chunks.get(id)).toBe(chunk);
  });

  it("answers rollup from the whole graph, read once", () => {
    let reads = 0;
    const meta = {
      getModuleIds: () => {
        reads++;
        return Object.keys(graph)[Symbol.iterator]();
      },
      getModuleInfo: info,
    } as unknown as Rollup.ManualChunkMeta;
    const chunkOf = firstFrameChunk();
    expect(["/w/app/frame/AppRoot.tsx", "/w/notes/editor.ts", "/w/main.ts"].map((id) => chunkOf(id, meta))).toEqual(["firstFrame", undefined, "index"]);
    expect(reads).toBe(1);
  });
});
