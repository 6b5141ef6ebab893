import { afterEach, describe, expect, it } from "vitest";
import type { Rollup } from "vite";
import { mainWindowFiles, missingStartModules, preloadScript, withPreloadTag } from "./mainWindowPreload";

function chunk(fileName: string, moduleIds: string[], imports: string[] = [], css: string[] = [], isEntry = false) {
  return { type: "chunk", fileName, moduleIds, imports, isEntry, viteMetadata: { importedCss: new Set(css) } };
}

// An entry with the main window's two first-frame modules, the rest of its code and its first
// page (both loaded after the first frame), the quick note's window and a shared chunk that
// both reach; the first-frame chunks share a third one and one of them a style sheet with the
// entry. Each language's texts are a chunk of their own; two share one more, and one imports a
// chunk of the first frame's. The setup's welcome step imports a chunk of the first frame's and
// one of its own, whose style sheets are one of its own and one of the first frame's.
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
    chunk("assets/uz-u.js", ["/w/shared/texts/uz/index.ts", "/w/shared/texts/uz/common.ts"]),
    chunk("assets/en-g.js", ["/w/shared/texts/en/index.ts"], ["assets/forms-f.js"]),
    chunk("assets/ru-p.js", ["/w/shared/texts/ru/index.ts"], ["assets/forms-f.js", "assets/icons-i.js"]),
    chunk("assets/forms-f.js", ["/w/shared/texts/forms.ts"]),
    chunk("assets/SetupIntroScreen-w.js", ["/w/app/onboarding/SetupIntroScreen.tsx"], ["assets/firstFrame-b.js", "assets/SetupLayout-y.js"]),
    chunk("assets/SetupLayout-y.js", ["/w/app/onboarding/SetupLayout.tsx"], ["assets/react-r.js", "assets/icons-i.js"], [
      "assets/SetupLayout-y.css",
      "assets/firstFrame-b.css",
    ]),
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
      texts: { uz: ["assets/uz-u.js"], en: ["assets/en-g.js", "assets/forms-f.js"], ru: ["assets/forms-f.js", "assets/ru-p.js"] },
      welcome: { scripts: ["assets/SetupIntroScreen-w.js", "assets/SetupLayout-y.js"], styles: ["assets/SetupLayout-y.css"] },
    });
    expect(missingStartModules(bundle)).toEqual([]);
  });

  it("names a start module, the welcome step's or a language's texts that no chunk holds", () => {
    const { ["assets/start-a.js"]: _start, ["assets/firstFrame-b.js"]: _frame, ["assets/en-g.js"]: _en, ...without } = bundle;
    expect(missingStartModules(without)).toEqual(["/app/start/start.tsx", "/app/start/firstFrame.ts", "/shared/texts/en/index.ts"]);
    const { ["assets/SetupIntroScreen-w.js"]: _welcome, ...withoutWelcome } = bundle;
    expect(missingStartModules(withoutWelcome)).toEqual(["/app/onboarding/SetupIntroScreen.tsx"]);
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

  // The language comes from the program: only one the build has texts for asks for anything.
  it.each([
    ["Russian", { label: "main", language: "ru" }, ["/assets/forms-f.js", "/assets/ru-p.js"]],
    ["Uzbek", { label: "main", language: "uz" }, ["/assets/uz-u.js"]],
    ["none", { label: "main" }, []],
    ["an unknown one", { label: "main", language: "fr" }, []],
    ["another spelling", { label: "main", language: "RU" }, []],
    ["an object's own name", { label: "main", language: "__proto__" }, []],
    ["an inherited name", { label: "main", language: "toString" }, []],
    ["a list", { label: "main", language: ["ru"] }, []],
    ["a number", { label: "main", language: 7 }, []],
    ["Russian in the quick-note window", { label: "quicknote", language: "ru" }, []],
  ])("asks for the texts of the language the program names: %s", (_case, info, texts) => {
    Object.defineProperty(window, "__QORVEX_NATIVE__", { value: info, configurable: true });
    new Function(preloadScript(mainWindowFiles(bundle)))();
    const asked = [...document.head.querySelectorAll("link")].filter((link) => link.rel === "modulepreload").map((link) => link.getAttribute("href"));
    const textChunks = ["/assets/uz-u.js", "/assets/en-g.js", "/assets/ru-p.js", "/assets/forms-f.js"];
    expect(asked.filter((href) => textChunks.includes(href ?? ""))).toEqual(texts);
  });

  // Only the program's plain "yes" asks for the welcome step; its files come after the frame's.
  it.each([
    ["a new home", { label: "main", newHome: true }, true],
    ["a home with a setup", { label: "main" }, false],
    ["a plain no", { label: "main", newHome: false }, false],
    ["a word", { label: "main", newHome: "true" }, false],
    ["a number", { label: "main", newHome: 1 }, false],
    ["a new home's quick-note window", { label: "quicknote", newHome: true }, false],
  ])("asks for the welcome step's files only on a new home: %s", (_case, info, welcome) => {
    Object.defineProperty(window, "__QORVEX_NATIVE__", { value: info, configurable: true });
    new Function(preloadScript(mainWindowFiles(bundle)))();
    const links = [...document.head.querySelectorAll("link")];
    const hrefs = (rel: string) => links.filter((link) => link.rel === rel).map((link) => link.getAttribute("href"));
    const welcomeScripts = ["/assets/SetupIntroScreen-w.js", "/assets/SetupLayout-y.js"];
    expect(hrefs("modulepreload").filter((href) => welcomeScripts.includes(href ?? ""))).toEqual(welcome ? welcomeScripts : []);
    expect(hrefs("preload").includes("/assets/SetupLayout-y.css")).toBe(welcome);
    // never a file twice: the frame's style sheet the step uses as well is asked for once
    expect(new Set(links.map((link) => link.href)).size).toBe(links.length);
    if (welcome) expect(hrefs("modulepreload").indexOf(welcomeScripts[0])).toBeGreaterThan(hrefs("modulepreload").indexOf("/assets/react-r.js"));
  });

  // While the page is still read, the entry's script comes first: the step's files are asked
  // for once it has run.
  it("asks for the welcome step's files on a new home once the page's scripts have run", () => {
    Object.defineProperty(window, "__QORVEX_NATIVE__", { value: { label: "main", newHome: true }, configurable: true });
    Object.defineProperty(document, "readyState", { value: "loading", configurable: true });
    try {
      new Function(preloadScript(mainWindowFiles(bundle)))();
    } finally {
      Reflect.deleteProperty(document, "readyState");
    }
    const welcome = () => [...document.head.querySelectorAll("link")].filter((link) => /Setup/.test(link.getAttribute("href") ?? "")).length;
    expect(document.head.querySelectorAll('link[rel="modulepreload"]')).toHaveLength(4);
    expect(welcome()).toBe(0);
    document.dispatchEvent(new Event("DOMContentLoaded"));
    expect(welcome()).toBe(3);
    document.dispatchEvent(new Event("DOMContentLoaded"));
    expect(welcome()).toBe(3);
  });

  it("names its script before the page's first script, or at the end of the head without one", () => {
    const page = '<head><title>Q</title><script type="module" src="/assets/index-e.js"></script></head>';
    expect(withPreloadTag(page, "assets/p.js")).toMatch(/<title>Q<\/title><script async src="\/assets\/p.js"><\/script>\s*<script type="module"/);
    expect(withPreloadTag("<head></head>", "assets/p.js")).toMatch(/^<head><script async src="\/assets\/p.js"><\/script>\s*<\/head>$/);
  });
});
