// The contract between the page and the native side has one spelling: the command names of
// `NativeCommands` are the dispatcher's table, the codes of `errorCodes` are base/error_codes.h,
// and no other front-end file spells a native code itself. A name or code renamed on one side
// fails here until the other side follows.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { errorCodes } from "./errorCodes";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const source = (path: string) => readFileSync(join(web, path), "utf8");

function between(text: string, start: string, end: string): string {
  const from = text.indexOf(start);
  if (from < 0) throw new Error(`"${start}" not found`);
  return text.slice(from + start.length, text.indexOf(end, from));
}

// The names in the dispatcher's table, kCommandNames.
function nativeCommandNames(): string[] {
  const table = between(source("../src/core/dispatch/dispatcher.cpp"), "kCommandNames = {", "};");
  return [...table.replace(/\/\/.*$/gm, "").matchAll(/"([a-z0-9_]+)"/g)].map((m) => m[1]);
}

// The members of the NativeCommands map.
function pageCommandNames(): string[] {
  const map = between(source("core/commands.ts"), "export interface NativeCommands {", "\n}\n");
  return [...map.matchAll(/^ {2}([a-z0-9_]+): Command</gm)].map((m) => m[1]);
}

const CODE_DECLARATION = /^inline constexpr std::string_view k(\w+) = "([^"\\]+)"$/;

// Each `kName = "TEXT"` of an error_codes.h text as [name, text]. Every declaration in the
// namespace must have that one form: one in another form (braces, two names in one
// declaration, another type) fails the reading instead of being passed over unseen.
function parseErrorCodes(header: string): Array<[string, string]> {
  const code = header.replace(/\/\*[\s\S]*?\*\//g, "").replace(/\/\/.*$/gm, "");
  const opening = "namespace qorvex::error_code {";
  const from = code.indexOf(opening);
  const to = code.lastIndexOf("}");
  if (from < 0 || to < from) throw new Error(`error_codes.h: no "${opening} ... }"`);
  const declarations = code.slice(from + opening.length, to).split(";").map((text) => text.replace(/\s+/g, " ").trim());
  if (declarations.pop() !== "") throw new Error("error_codes.h: text after the last declaration");
  return declarations.map((declaration) => {
    const match = CODE_DECLARATION.exec(declaration);
    if (!match) throw new Error(`error_codes.h: cannot read "${declaration}"`);
    return [match[1], match[2]];
  });
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === "node_modules" || name === "browser-tests" ? [] : sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

// Comments removed; "//" after a colon or inside a literal (an address) is kept.
const withoutComments = (text: string) => text.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:"'`])\/\/.*$/gm, "$1");

describe("the native contract", () => {
  it("names the same commands on both sides", () => {
    const native = nativeCommandNames();
    expect(native).toHaveLength(49);
    expect([...pageCommandNames()].sort()).toEqual([...native].sort());
  });

  it("spells every native error code as base/error_codes.h does", () => {
    const expected = Object.fromEntries(parseErrorCodes(source("../src/base/error_codes.h")).map(([name, text]) => [name[0].toLowerCase() + name.slice(1), text]));
    expect(Object.keys(expected).length).toBeGreaterThan(0);
    expect(errorCodes).toEqual(expected);
  });

  const header = (declarations: string) => `#pragma once\nnamespace qorvex::error_code {\n${declarations}\n}  // namespace qorvex::error_code\n`;
  const A = 'inline constexpr std::string_view kFirst = "FIRST";';
  it.each([
    ["braces", 'inline constexpr std::string_view kSecond{"SECOND"};'],
    ["two names in one declaration", 'inline constexpr std::string_view kSecond = "SECOND", kThird = "THIRD";'],
    ["another type", 'inline constexpr const char* kSecond = "SECOND";'],
    ["a declaration without its semicolon", 'inline constexpr std::string_view kSecond = "SECOND"'],
  ])("fails on a code declared in another form: %s", (_, declaration) => {
    expect(() => parseErrorCodes(header(`${A}\n${declaration}`))).toThrow(/error_codes\.h/);
  });

  it("reads a declaration across lines and beside comments", () => {
    const text = header(`// first\n${A}\n/* second */ inline constexpr std::string_view\n    kSecond = "SECOND";  // trailing`);
    expect(parseErrorCodes(text)).toEqual([["First", "FIRST"], ["Second", "SECOND"]]);
  });

  it("leaves the spelling of native codes to errorCodes.ts", () => {
    const codes = Object.values(errorCodes);
    const literal = new RegExp(`["'\`](${codes.join("|")})(?=["'\`:])`, "g");
    const found: string[] = [];
    for (const path of sourceFiles(web)) {
      if (path.endsWith(join("core", "errorCodes.ts"))) continue;
      for (const match of withoutComments(readFileSync(path, "utf8")).matchAll(literal)) {
        found.push(`${relative(web, path)}: ${match[1]}`);
      }
    }
    expect(found).toEqual([]);
  });
});
