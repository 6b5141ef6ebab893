// What the main window compiles before its first frame: the entry and the first frame's
// modules, with every module they import statically. A language's texts are loaded when that
// language is drawn, so none of them may be reached this way.
import { readFileSync, existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// The entry, and the modules it asks for before the first frame.
const firstFrameRoots = ["main.ts", "app/start/start.tsx", "app/start/firstFrame.ts"];

function resolveModule(from: string, specifier: string): string | null {
  if (!specifier.startsWith(".")) return null; // a package, or an asset's query
  const base = resolve(dirname(from), specifier.replace(/\?.*$/, ""));
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    if (/\.(ts|tsx)$/.test(candidate) && existsSync(candidate)) return candidate;
  }
  return null; // a style sheet or an image
}

// The modules a module imports for its code: type-only imports and `import()` left out.
function staticImports(file: string): string[] {
  const source = ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest, false);
  const found: string[] = [];
  for (const statement of source.statements) {
    if (ts.isImportDeclaration(statement) && !statement.importClause?.isTypeOnly) {
      const clause = statement.importClause;
      const named = clause?.namedBindings;
      const onlyTypes =
        clause && !clause.name && named && ts.isNamedImports(named) && named.elements.length > 0 && named.elements.every((e) => e.isTypeOnly);
      if (!onlyTypes) found.push((statement.moduleSpecifier as ts.StringLiteral).text);
    } else if (ts.isExportDeclaration(statement) && statement.moduleSpecifier && !statement.isTypeOnly) {
      found.push((statement.moduleSpecifier as ts.StringLiteral).text);
    }
  }
  return found.flatMap((specifier) => resolveModule(file, specifier) ?? []);
}

function reachedFrom(roots: string[]): Set<string> {
  const reached = new Set<string>();
  const visit = (file: string) => {
    if (reached.has(file)) return;
    reached.add(file);
    staticImports(file).forEach(visit);
  };
  roots.map((root) => join(web, root)).forEach(visit);
  return reached;
}

describe("the main window's first frame", () => {
  const reached = [...reachedFrom(firstFrameRoots)];

  it("reaches the texts' lookup", () => {
    expect(reached.map((file) => file.slice(web.length + 1))).toContain("shared/texts/textTable.ts");
  });

  // A text each language alone writes so: finding it in a module means that module holds the
  // language's texts.
  it.each([
    ["uz", '"Sozlashni qayta o\'tkazish"'],
    ["en", '"Run setup again"'],
    ["ru", '"Пройти настройку заново"'],
  ])("holds none of the %s texts", (_language, text) => {
    const holders = reached.filter((file) => readFileSync(file, "utf8").includes(text));
    expect(holders.map((file) => file.slice(web.length + 1))).toEqual([]);
  });
});
