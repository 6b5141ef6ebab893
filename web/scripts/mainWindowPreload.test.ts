import { afterEach, describe, expect, it } from "vitest";
import type { Rollup } from "vite";
import { mainWindowFiles, missingStartModules, preloadScript, withPreloadTag } from "./mainWindowPreload";

function chunk(fileName: string, moduleIds: string[], imports: string[] = [], css: string[] = [], isEntry = false) {
  return { type: "chunk", fileName, moduleIds, imports, isEntry, viteMetadata: { importedCss: new Set(css) } };
}

// An entry with the main window's two start modules and its first page, the quick note's
// window and a shared chunk that both reach; the start chunks share a third one and one of
// them a style sheet with the entry.
const bundle = Object.fromEntries(
  [
    chunk("assets/index-e.js", ["/w/main.ts"], ["assets/shared-s.js"], ["assets/index-e.css"], true),
    chunk("assets/start-a.js", ["/w/app/start/start.tsx"], ["assets/react-r.js", "assets/index-e.js"], ["assets/start-a.css"]),
    chunk("assets/mainWindow-b.js", ["/w/app/start/mainWindow.ts", "/w/app/frame/x.ts"], ["assets/react-r.js", "assets/icons-i.js"], [
      "assets/mainWindow-b.css",
      "assets/index-e.css",
    ]),
    chunk("assets/icons-i.js", ["/w/icons.ts"], ["assets/react-r.js"]),
    chunk("assets/TodayPage-t.js", ["/w/productivity/tasks/pages/TodayPage.tsx"], ["assets/mainWindow-b.js", "assets/list-l.js"]),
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

  it("lists the start's chunks and all they import, with their style sheets, but nothing of the entry or the quick note", () => {
    expect(mainWindowFiles(bundle)).toEqual({
      scripts: [
        "assets/TodayPage-t.js",
        "assets/icons-i.js",
        "assets/list-l.js",
        "assets/mainWindow-b.js",
        "assets/react-r.js",
        "assets/start-a.js",
      ],
      styles: ["assets/mainWindow-b.css", "assets/start-a.css"],
    });
    expect(missingStartModules(bundle)).toEqual([]);
  });

  it("names a start module that no chunk holds", () => {
    const { ["assets/start-a.js"]: _start, ["assets/TodayPage-t.js"]: _today, ...without } = bundle;
    expect(missingStartModules(without)).toEqual(["/app/start/start.tsx", "/productivity/tasks/pages/TodayPage.tsx"]);
  });

  it.each([
    ["the main window", { label: "main" }, 6, 2],
    ["the quick-note window", { label: "quicknote" }, 0, 0],
  ])("in %s asks for what it should", (_window, info, scripts, styles) => {
    Object.defineProperty(window, "__QORVEX_NATIVE__", { value: info, configurable: true });
    new Function(preloadScript(mainWindowFiles(bundle)))();
    const links = [...document.head.querySelectorAll("link")];
    expect(links.filter((link) => link.rel === "modulepreload")).toHaveLength(scripts);
    expect(links.filter((link) => link.rel === "preload" && link.as === "style")).toHaveLength(styles);
    if (scripts) expect(links[0].getAttribute("href")).toBe("/assets/TodayPage-t.js");
  });

  it("names its script before the page's first script, or at the end of the head without one", () => {
    const page = '<head><title>Q</title><script type="module" src="/assets/index-e.js"></script></head>';
    expect(withPreloadTag(page, "assets/p.js")).toMatch(/<title>Q<\/title><script async src="\/assets\/p.js"><\/script>\s*<script type="module"/);
    expect(withPreloadTag("<head></head>", "assets/p.js")).toMatch(/^<head><script async src="\/assets\/p.js"><\/script>\s*<\/head>$/);
  });
});
