// The style sheets: the token sets of both themes, and nothing the embedded
// engine (Chromium 102) cannot read.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const here = dirname(fileURLToPath(import.meta.url));

function cssFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return cssFiles(path);
    return name.endsWith(".css") ? [path] : [];
  });
}

const stripComments = (css: string) => css.replace(/\/\*[\s\S]*?\*\//g, "");

/** The declarations of the first rule whose selector is exactly `selector`. */
function declarations(css: string, selector: string): Map<string, string> {
  const source = stripComments(css);
  const start = source.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no rule ${selector}`);
  const body = source.slice(source.indexOf("{", start) + 1, source.indexOf("}", start));
  const result = new Map<string, string>();
  for (const part of body.split(";")) {
    const colon = part.indexOf(":");
    if (colon < 0) continue;
    result.set(part.slice(0, colon).trim(), part.slice(colon + 1).replace(/\s+/g, " ").trim());
  }
  return result;
}

const tokens = readFileSync(join(here, "base/tokens.css"), "utf8");
const light = declarations(tokens, ":root");
const dark = declarations(tokens, ':root[data-theme="dark"]');

// Token, light value, dark value.
const THEMED: Array<[string, string, string]> = [
  ["--accent", "#007aff", "#0a84ff"],
  ["--accent-hover", "#0a6fe0", "#3b9bff"],
  ["--accent-soft", "rgba(0, 122, 255, .12)", "rgba(10, 132, 255, .16)"],
  ["--accent-muted", "rgba(0, 122, 255, .12)", "rgba(10, 132, 255, .16)"],
  ["--text", "#181d20", "#f2f2f2"],
  ["--muted", "#666b73", "#a1a1ab"],
  ["--tertiary", "#8a8c96", "#70707a"],
  ["--sidebar", "#f0f0f0", "#131313"],
  ["--content", "#f9f9f9", "#0e0e0e"],
  ["--panel", "#ffffff", "#181818"],
  ["--panel-elevated", "#ffffff", "#1c1c1c"],
  ["--control", "rgba(0, 0, 0, .036)", "rgba(255, 255, 255, .052)"],
  ["--control-hover", "rgba(0, 0, 0, .064)", "rgba(255, 255, 255, .09)"],
  ["--control-pressed", "rgba(0, 0, 0, .09)", "rgba(255, 255, 255, .12)"],
  ["--selection", "rgba(0, 0, 0, .06)", "rgba(255, 255, 255, .102)"],
  ["--border", "rgba(0, 0, 0, .075)", "rgba(255, 255, 255, .075)"],
  ["--strong-border", "rgba(0, 0, 0, .135)", "rgba(255, 255, 255, .135)"],
  ["--divider", "rgba(0, 0, 0, .08)", "rgba(255, 255, 255, .08)"],
  ["--positive", "#1f6e52", "#6ed1a8"],
  ["--negative", "#ad2924", "#ff8c85"],
  ["--success-muted", "rgba(69, 179, 112, .12)", "rgba(69, 179, 112, .15)"],
  ["--danger-muted", "rgba(232, 81, 80, .12)", "rgba(232, 81, 80, .15)"],
  ["--shadow", "0 1px 2px rgba(0, 0, 0, .04), 0 3px 10px rgba(0, 0, 0, .035)", "0 1px 2px rgba(0, 0, 0, .3), 0 4px 12px rgba(0, 0, 0, .12)"],
  ["--shadow-elevated", "0 8px 16px rgba(0, 0, 0, .09), 0 2px 4px rgba(0, 0, 0, .05)", "0 10px 22px rgba(0, 0, 0, .34), 0 2px 6px rgba(0, 0, 0, .24)"],
  ["--shadow-flyout", "0 8px 28px rgba(0, 0, 0, .14), 0 2px 6px rgba(0, 0, 0, .06)", "0 12px 34px rgba(0, 0, 0, .5), 0 2px 8px rgba(0, 0, 0, .3)"],
  ["--prominent-bg", "#1f1f1f", "#f2f2f2"],
  ["--prominent-text", "#ffffff", "#0e0e0e"],
  ["--flyout", "rgba(252, 252, 252, .96)", "rgba(36, 36, 36, .96)"],
  ["--smoke", "rgba(0, 0, 0, .28)", "rgba(0, 0, 0, .5)"],
  ["--caption-hover", "rgba(0, 0, 0, .0373)", "rgba(255, 255, 255, .0605)"],
  ["--caption-pressed", "rgba(0, 0, 0, .0241)", "rgba(255, 255, 255, .0419)"],
  ["--scroll-thumb", "rgba(0, 0, 0, .32)", "rgba(255, 255, 255, .34)"],
  ["--layer", "rgba(249, 249, 249, .94)", "rgba(18, 18, 18, .9)"],
  ["--orange", "#d97706", "#ff9f0a"],
  ["color-scheme", "light", "dark"],
];

const FIXED: Array<[string, string]> = [
  ["--accent-text", "#ffffff"],
  ["--success", "#45b370"],
  ["--danger", "#e85150"],
  ["--amber", "#d6a352"],
  ["--violet", "var(--accent)"],
  ["--close-red", "#c42b1c"],
  ["--titlebar", "40px"],
  ["--page-x", "32px"],
  ["--page-top", "22px"],
  ["--content-max", "1200px"],
  ["--r-small", "8px"],
  ["--r-control", "10px"],
  ["--r-segment", "8px"],
  ["--r-card", "8px"],
  ["--r-xl", "20px"],
  ["--ease", "cubic-bezier(.2, .9, .25, 1)"],
  ["--ease-out", "cubic-bezier(.16, 1, .3, 1)"],
  ["--quick", ".14s"],
  ["--standard", ".24s"],
];

describe("theme tokens", () => {
  it.each(THEMED)("%s is %s in light and %s in dark", (token, lightValue, darkValue) => {
    expect(light.get(token)).toBe(lightValue);
    expect(dark.get(token)).toBe(darkValue);
  });

  it.each(FIXED)("%s is %s in both themes", (token, value) => {
    expect(light.get(token)).toBe(value);
    expect(dark.has(token)).toBe(false);
  });

  it("the dark set overrides nothing that the light set does not define", () => {
    const strays = [...dark.keys()].filter((token) => !light.has(token));
    expect(strays).toEqual([]);
  });

  it("the type families start with the Segoe UI Variable faces", () => {
    expect(light.get("--font")).toMatch(/^"Segoe UI Variable Text", "Segoe UI Variable", "Segoe UI",/);
    expect(light.get("--font-display")).toMatch(/^"Segoe UI Variable Display", "Segoe UI Variable", "Segoe UI",/);
    expect(light.get("--font-mono")).toMatch(/^"Cascadia Mono", "Cascadia Code", Consolas,/);
  });
});

/** The first rule nested inside a style rule, or null. At-rule blocks may hold rules. */
function nestedRule(css: string): string | null {
  const source = stripComments(css);
  const stack: boolean[] = []; // true for a style rule's block
  let prelude = "";
  for (const char of source) {
    if (char === "{") {
      const head = prelude.trim();
      const insideStyleRule = stack.length > 0 && stack[stack.length - 1];
      if (insideStyleRule) return head;
      stack.push(!head.startsWith("@"));
      prelude = "";
    } else if (char === "}") {
      stack.pop();
      prelude = "";
    } else if (char === ";") {
      prelude = "";
    } else {
      prelude += char;
    }
  }
  return null;
}

const sheets = cssFiles(here);

describe("every sheet reads in Chromium 102", () => {
  it.each(sheets.map((path) => [relative(here, path), path]))("%s", (_name, path) => {
    const css = stripComments(readFileSync(path, "utf8"));
    expect(css).not.toMatch(/:has\(/);
    expect(css).not.toMatch(/@container|container-type|container-name/);
    expect(css).not.toMatch(/color-mix\(/);
    expect(css).not.toMatch(/\b\d+(\.\d+)?(dvh|svh|lvh|dvw|svw|lvw|cqw|cqh)\b/);
    expect(nestedRule(css)).toBeNull();
  });

  it("the nesting check finds a nested rule", () => {
    expect(nestedRule(".a { color: red; .b { color: blue; } }")).toBe(".b");
    expect(nestedRule("@media (x) { .a { color: red; } }")).toBeNull();
  });
});

describe("sheet imports", () => {
  const entries = ["base.css", "main-window.css", "main-window-pages.css", "setup-screen.css", "notes.css", "quick-note-window.css"];

  it("every imported file exists and every partial is imported exactly once", () => {
    const imported: string[] = [];
    for (const entry of entries) {
      const css = readFileSync(join(here, entry), "utf8");
      for (const match of css.matchAll(/@import\s+"([^"]+)"/g)) {
        const target = join(here, match[1]);
        expect(statSync(target).isFile()).toBe(true);
        imported.push(relative(here, target));
      }
    }
    const partials = sheets.map((path) => relative(here, path)).filter((path) => !entries.includes(path));
    expect([...imported].sort()).toEqual([...partials].sort());
  });
});

describe("reduced motion", () => {
  it("makes every animation and transition last 1 ms", () => {
    const css = stripComments(readFileSync(join(here, "base/motion.css"), "utf8"));
    const block = css.slice(css.indexOf("@media (prefers-reduced-motion: reduce)"));
    expect(block).toMatch(/\*,\s*\*::before,\s*\*::after\s*\{/);
    expect(block).toMatch(/animation-duration:\s*1ms !important/);
    expect(block).toMatch(/transition-duration:\s*1ms !important/);
  });
});
