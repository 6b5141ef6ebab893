// Build step: the main window's first frame's code is asked for as soon as the page is read,
// not once the entry script has been fetched and run. Both windows load the same page, so the
// page names one small script that, in the main window only, asks for the chunks and style
// sheets the first frame is drawn with, and the texts of the language the program says the
// settings name. The quick-note window asks for none of them. The rest of the main window's
// code (the features, the first page) is not named: an engine compiles a preloaded module as it
// arrives, on the page's thread, which would hold the first frame. On a home the program found
// no setup document in, the setup's welcome step is that home's first screen: its chunks and
// style sheets are asked for once the entry script has run (asked for before it, their answers
// held it up by about as much as they saved), while the page waits for the frame's code,
// instead of once the start has read the documents.
import type { Plugin, Rollup } from "vite";
import { LANGUAGES } from "../shared/texts/language";

// The modules the entry imports for the main window's first frame.
export const startModules = ["/app/start/start.tsx", "/app/start/firstFrame.ts"];

// The module of the setup's welcome step, a new home's first screen.
export const welcomeModules = ["/app/onboarding/SetupIntroScreen.tsx"];

// The module that holds a language's texts.
const textModule = (language: string) => `/shared/texts/${language}/index.ts`;

export interface MainWindowFiles {
  scripts: string[];
  styles: string[];
  // By language: the chunks of its texts that the first frame's scripts do not hold.
  texts: Record<string, string[]>;
  // The welcome step's chunks and style sheets that the first frame's do not hold.
  welcome: { scripts: string[]; styles: string[] };
}

const holds = (chunk: Rollup.OutputChunk, module: string) => chunk.moduleIds.some((id) => id.endsWith(module));
const chunksOf = (bundle: Rollup.OutputBundle) =>
  Object.values(bundle).filter((file): file is Rollup.OutputChunk => file.type === "chunk");

// The start modules, and the modules of the languages' texts, that no chunk holds: a build
// where they moved must say so, not lose the preload without a word.
export function missingStartModules(bundle: Rollup.OutputBundle): string[] {
  const chunks = chunksOf(bundle);
  return [...startModules, ...welcomeModules, ...LANGUAGES.map(textModule)].filter((module) => !chunks.some((chunk) => holds(chunk, module)));
}

// The chunks that hold the modules and every chunk they import, directly or not, except the
// entry's (which the page names already) and those in `known`.
function reached(chunks: Rollup.OutputChunk[], modules: string[], known: ReadonlySet<string> = new Set()): Rollup.OutputChunk[] {
  const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const found = new Map<string, Rollup.OutputChunk>();
  const visit = (chunk: Rollup.OutputChunk) => {
    if (chunk.isEntry || known.has(chunk.fileName) || found.has(chunk.fileName)) return;
    found.set(chunk.fileName, chunk);
    for (const name of chunk.imports) {
      const imported = byName.get(name);
      if (imported) visit(imported);
    }
  };
  chunks.filter((chunk) => modules.some((module) => holds(chunk, module))).forEach(visit);
  return [...found.values()];
}

// The chunks of the main window's start and every chunk they import, directly or not, with
// their style sheets; never the entry's own files, which the page names already. Beside them,
// each language's text chunks that the start's do not hold, and the welcome step's files.
export function mainWindowFiles(bundle: Rollup.OutputBundle): MainWindowFiles {
  const chunks = chunksOf(bundle);
  const entryStyles = new Set(chunks.filter((chunk) => chunk.isEntry).flatMap((chunk) => [...(chunk.viteMetadata?.importedCss ?? [])]));
  const stylesOf = (found: Rollup.OutputChunk[], known: ReadonlySet<string>) =>
    [...new Set(found.flatMap((chunk) => [...(chunk.viteMetadata?.importedCss ?? [])]))].filter((style) => !entryStyles.has(style) && !known.has(style)).sort();
  const start = reached(chunks, startModules);
  const scripts = new Set(start.map((chunk) => chunk.fileName));
  const styles = stylesOf(start, new Set());
  const texts = Object.fromEntries(
    LANGUAGES.map((language) => [language, reached(chunks, [textModule(language)], scripts).map((chunk) => chunk.fileName).sort()]),
  );
  const welcome = reached(chunks, welcomeModules, scripts);
  return {
    scripts: [...scripts].sort(),
    styles,
    texts,
    welcome: { scripts: welcome.map((chunk) => chunk.fileName).sort(), styles: stylesOf(welcome, new Set(styles)) },
  };
}

// A classic script, run as soon as it arrives. The window's label, and the language when the
// program could read it, come from the program before any page script runs; the browser
// preview names the quick note in its address, and no language. The language is checked
// against the build's own list: any other value asks for nothing. The welcome step's files
// only when the program says the home is new, once the page's scripts have run.
// Style sheets are only fetched here: the entry applies them when it imports the start.
export function preloadScript(files: MainWindowFiles): string {
  const hrefs = (names: string[]) => names.map((name) => `/${name}`);
  const paths = (names: string[]) => JSON.stringify(hrefs(names));
  const texts = Object.fromEntries(Object.entries(files.texts).map(([language, names]) => [language, hrefs(names)]));
  return `(() => {
  const info = window.__QORVEX_NATIVE__;
  const label = info ? info.label : new URLSearchParams(location.search).has("quicknote") ? "quicknote" : "main";
  if (label === "quicknote") return;
  const ask = (rel, href, as) => {
    const link = document.createElement("link");
    link.rel = rel;
    if (as) link.as = as;
    link.crossOrigin = "";
    link.href = href;
    document.head.appendChild(link);
  };
  for (const href of ${paths(files.scripts)}) ask("modulepreload", href);
  for (const href of ${paths(files.styles)}) ask("preload", href, "style");
  const texts = ${JSON.stringify(texts)};
  const language = info && info.language;
  if (typeof language === "string" && Object.prototype.hasOwnProperty.call(texts, language))
    for (const href of texts[language]) ask("modulepreload", href);
  if (info && info.newHome === true) {
    const welcome = () => {
      for (const href of ${paths(files.welcome.scripts)}) ask("modulepreload", href);
      for (const href of ${paths(files.welcome.styles)}) ask("preload", href, "style");
    };
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", welcome, { once: true });
    else welcome();
  }
})();
`;
}

// Puts the script tag before the page's first script, so it is the first one asked for.
export function withPreloadTag(html: string, fileName: string): string {
  const tag = `<script async src="/${fileName}"></script>\n    `;
  const at = html.indexOf("<script");
  return at < 0 ? html.replace("</head>", `${tag}</head>`) : html.slice(0, at) + tag + html.slice(at);
}

export function mainWindowPreload(): Plugin {
  return {
    name: "qorvex-main-window-preload",
    apply: "build",
    generateBundle: {
      order: "post",
      handler(_options, bundle) {
        const page = bundle["index.html"];
        if (!page || page.type !== "asset") return;
        const missing = missingStartModules(bundle);
        if (missing.length > 0) this.error(`no chunk holds ${missing.join(", ")}, which the main window's preload names`);
        const files = mainWindowFiles(bundle);
        // Named like every other asset, after its content.
        const ref = this.emitFile({ type: "asset", name: "mainWindowPreload.js", source: preloadScript(files) });
        const fileName = this.getFileName(ref);
        const html = typeof page.source === "string" ? page.source : new TextDecoder().decode(page.source);
        page.source = withPreloadTag(html, fileName);
      },
    },
  };
}
