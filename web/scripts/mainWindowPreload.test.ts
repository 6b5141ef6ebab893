import { afterEach, describe, expect, it } from "vitest";
import type { Rollup } from "vite";
import { mainWindowFiles, missingStartModules, preloadScript, withPreloadTag } from "./mainWindowPreload";

function chunk(fileName: string, moduleIds: string[], imports: string[] = [], css: string[] = [], isEntry = false) {
  return { type: "chunk", fileName, moduleIds, imports, isEntry, viteMetadata: { importedCss: new Set(css) } };
}

// An entry with the main window's two first-frame modules, the rest of its code and its first
// page (both loaded after the first frame), the quick note's window and a shared chunk that
// both reach; the first-frame chunks share a third one and one of them a style sheet with the
// entry.
const bundle = Object.fromEntries(
  [
    chunk("assets/index-e.js", ["/w/main.ts"], ["assets/shared-s.js"], ["assets/index-e.css"], true),
    chunk("assets/start-a.js", ["/w/app/start/start.tsx"], ["assets/react-r.js", "assets/index-e.js"], ["assets/start-a.css"]),
    chunk("assets/firstFrame-b.js", ["/w/app/start/firstFrame.ts", "/w/app/frame/x.ts"], ["assets/react-r.js", "assets/icons-i.js"], [
      "assets/firstFrame-b.css",
      "assets/index-e.css",
    ]),
    chunk("assets/mainWindow-m.js", ["/w/app/start/mainWindow.ts"], ["assets/firstFrame-b.js", "assets/stores-s.js"], ["assets/mainWindow-m.css"]),
    chunk("assets/stores-s.js", ["/w/productivity/tasks/taskStore.ts"], ["assets/react-r.js"]),
    chunk("assets/icons-i.js", ["/w/icons.ts"], ["assets/react-r.js"]),
    chunk("assets/TodayPage-t.js", ["/w/productivity/tasks/pages/TodayPage.tsx"], ["assets/mainWindow-m.js", "assets/list-l.js"]),
    chunk("assets/list-l.js", ["/w/list.tsx"], ["assets/react-r.js"]),
    chunk("assets/react-r.js", ["/w/node_modules/react-dom/index.js"]),
    chunk("assets/QuickNoteWindow-q.js", ["/w/app/quicknote/QuickNoteWindow.tsx"], ["assets/react-r.js", "assets/notes-n.js"]),
    chunk("assets/notes-n.js", ["/w/notes.ts"]),
    chunk("assets/shared-s.js", ["/w/shared.ts"]),
    { type: "asset", fileName: "index.html", source: "<html></html>" },
  ].map((file) => [file.fileName, file]),
) as unknown as Rollup.OutputBundle;

describe("the main window's preload", () => {
  afterEach(() => {
    document.head.innerHTML = "";
    Reflect.deleteProperty(window, "__QORVEX_NATIVE__");
  });

  it("lists the first frame's chunks and all they import, with their style sheets, but nothing of the entry, the rest of the window or the quick note", () => {
    expect(mainWindowFiles(bundle)).toEqual({
      scripts: ["assets/firstFrame-b.js", "assets/icons-i.js", "assets/react-r.js", "assets/start-a.js"],
      styles: ["assets/firstFrame-b.css", "assets/start-a.css"],
    });
    expect(missingStartModules(bundle)).toEqual([]);
  });

  it("names a start module that no chunk holds", () => {
    const { ["assets/start-a.js"]: _start, ["assets/firstFrame-b.js"]: _frame, ...without } = bundle;
    expect(missingStartModules(without)).toEqual(["/app/start/start.tsx", "/app/start/firstFrame.ts"]);
  });

  it.each([
    ["the main window", { label: "main" }, 4, 2],
    ["the quick-note window", { label: "quicknote" }, 0, 0],
  ])("in %s asks for what it should", (_window, info, scripts, styles) => {
    Object.defineProperty(window, "__QORVEX_NATIVE__", { value: info, configurable: true });
    new Function(preloadScript(mainWindowFiles(bundle)))();
    const links = [...document.head.querySelectorAll("link")];
    expect(links.filter((link) => link.rel === "modulepreload")).toHaveLength(scripts);
    expect(links.filter((link) => link.rel === "preload" && link.as === "style")).toHaveLength(styles);
    if (scripts) expect(links[0].getAttribute("href")).toBe("/assets/firstFrame-b.js");
  });

  it("names its script before the page's first script, or at the end of the head without one", () => {
    const page = '<head><title>Q</title><script type="module" src="/assets/index-e.js"></script></head>';
    expect(withPreloadTag(page, "assets/p.js")).toMatch(/<title>Q<\/title><script async src="\/assets\/p.js"><\/script>\s*<script type="module"/);
    expect(withPreloadTag("<head></head>", "assets/p.js")).toMatch(/^<head><script async src="\/assets\/p.js"><\/script>\s*<\/head>$/);
  });
});
