import { describe, expect, it, vi } from "vitest";
import { LANGUAGES, detectLanguage, isLanguage, pickByLanguage, programLanguage, type Language } from "./language";
import { lookupText, translate } from "./textTable";
import { placeholdersOf } from "./format";
import { ALL_TEXTS, FIXED_ROWS, KEYS_ADDED, KEYS_BY_AREA, TEXT_ROWS } from "./texts.fixture";

interface AreaListing {
  area: string;
  count: number;
  keys: string[];
}

function parseKeyListing(listing: string): AreaListing[] {
  return listing
    .trim()
    .split("\n")
    .map((line) => {
      const match = /^- (\w+) \((\d+)\): (.*)\.$/.exec(line);
      if (!match) throw new Error(`unreadable key listing line: ${line}`);
      const [, area, count, rest] = match;
      return { area, count: Number(count), keys: rest.split(", ").map((name) => `${area}.${name}`) };
    });
}

function parseFixedRows(table: string): Array<[string, string, string, string]> {
  return table
    .trim()
    .split("\n")
    .map((line) => {
      const cells = line.slice(2, -2).split(" | ");
      if (cells.length !== 4) throw new Error(`unreadable fixed row: ${line}`);
      const [key, ...texts] = cells;
      const unquoted = texts.map((cell) => {
        if (!cell.startsWith('"') || !cell.endsWith('"')) throw new Error(`unquoted cell: ${cell}`);
        return cell.slice(1, -1);
      });
      return [key, unquoted[0], unquoted[1], unquoted[2]];
    });
}

const listing = parseKeyListing(KEYS_BY_AREA);
const listedKeys = listing.flatMap((area) => area.keys);
const added = parseKeyListing(KEYS_ADDED);
const addedKeys = added.flatMap((area) => area.keys);
const tableListing = [...listedKeys, ...addedKeys];
const entries = [...TEXT_ROWS.entries()];

describe("texts table integrity", () => {
  // Besides them the table holds the Linux desktop's own wording, in an area of its own.
  it("holds exactly the 829 listed keys and the keys added after them", () => {
    for (const area of [...listing, ...added]) expect(area.keys, area.area).toHaveLength(area.count);
    expect(listedKeys).toHaveLength(829);
    expect(new Set(tableListing).size).toBe(829 + addedKeys.length);

    const tableKeys = new Set([...TEXT_ROWS.keys()].filter((key) => !key.startsWith("linux.")));
    expect(tableListing.filter((key) => !tableKeys.has(key)), "missing from the table").toEqual([]);
    expect([...tableKeys].filter((key) => !tableListing.includes(key)), "not listed").toEqual([]);
    expect(tableKeys.size).toBe(829 + addedKeys.length);
  });

  it.each(LANGUAGES)("keeps every key in one area only, and Uzbek's keys only, in %s", (language) => {
    const areas = ALL_TEXTS[language].areas;
    const keys = areas.flatMap((area) => Object.keys(area));
    expect(keys).toHaveLength(new Set(keys).size);
    expect(new Set(keys)).toEqual(new Set(TEXT_ROWS.keys()));
  });

  it("has a non-empty text in every language for every key", () => {
    const gaps = entries.flatMap(([key, row]) =>
      LANGUAGES.filter((_, i) => typeof row[i] !== "string" || row[i].trim() === "").map(
        (language) => `${key} (${language})`,
      ),
    );
    expect(gaps).toEqual([]);
  });

  it("keeps the 108 fixed rows byte for byte", () => {
    const rows = parseFixedRows(FIXED_ROWS);
    expect(rows).toHaveLength(108);
    expect(new Set(rows.map(([key]) => key)).size).toBe(108);
    for (const [key, uz, en, ru] of rows) {
      expect(TEXT_ROWS.get(key), key).toEqual([uz, en, ru]);
    }
  });

  it("asks for the same arguments in all three languages", () => {
    const signature = (text: string) =>
      placeholdersOf(text)
        .map((p) => `${p.argument}:${p.kind}`)
        .sort()
        .join(",");
    const mismatches = entries.filter(([, [uz, en, ru]]) => {
      const expected = signature(uz);
      return signature(en) !== expected || signature(ru) !== expected;
    });
    expect(mismatches.map(([key]) => key)).toEqual([]);
  });

  it("uses '%' only to start a placeholder", () => {
    const stray = entries.filter(([, row]) =>
      row.some((text) => /%(?!(?:[1-9][0-9]*\$)?(?:lld|ld|d|@|s))/.test(text)),
    );
    expect(stray.map(([key]) => key)).toEqual([]);
  });

  it("has no blank at either end of a text", () => {
    const padded = entries.filter(([, row]) => row.some((text) => text !== text.trim()));
    expect(padded.map(([key]) => key)).toEqual([]);
  });

  it("writes Uzbek and English without Cyrillic, and Russian in Cyrillic", () => {
    const cyrillic = /[\u0400-\u04FF]/;
    const misplaced = entries.filter(([, [uz, en, ru]]) => {
      if (cyrillic.test(uz) || cyrillic.test(en)) return true;
      // Names such as "Windows" or "Firmware" may stand untranslated only when English does the same.
      return !cyrillic.test(ru) && ru !== en;
    });
    expect(misplaced.map(([key]) => key)).toEqual([]);
  });
});

describe("lookupText and translate", () => {
  it.each<[string, Language, string]>([
    ["notes.title", "uz", "Qaydlar"],
    ["notes.title", "en", "Notes"],
    ["notes.title", "ru", "Заметки"],
    ["no.such.key", "en", "no.such.key"],
  ])("lookupText(%s, %s) gives %s", (key, language, expected) => {
    expect(lookupText(key, language)).toBe(expected);
  });

  it("falls back to Uzbek for a language the table has no column for", () => {
    expect(lookupText("notes.title", "de" as Language)).toBe("Qaydlar");
  });

  it.each<[Language, string, unknown[], string]>([
    ["en", "notes.count", [3], "3 notes"],
    ["en", "notes.count", [2.9], "2 notes"],
    ["en", "notes.count", [], "%d notes"],
    ["en", "notes.msg.failed", ["the device is busy"], "The note was not shown: the device is busy"],
    ["en", "notify.focusBody", ["Report", 4], "Report · 4 focus sessions today."],
    ["uz", "notify.focusBody", ["Hisobot", 4], "Hisobot · bugun 4 ta fokus sessiyasi."],
    ["ru", "notify.focusBody", ["Отчёт", 4], "Отчёт · сессий фокуса сегодня: 4."],
    ["en", "no.such.key", [1], "no.such.key"],
  ])("translate(%s, %s, %j) gives %s", (language, key, args, expected) => {
    expect(translate(language, key, ...(args as never[]))).toBe(expected);
  });
});

describe("language choice", () => {
  it.each<[{ languages?: string[]; language?: string }, Language]>([
    [{ languages: ["ru-RU"] }, "ru"],
    [{ languages: ["de-DE"] }, "uz"],
    [{ languages: ["de-DE", "ru-RU"] }, "uz"],
    [{ languages: ["EN-gb"] }, "en"],
    [{ languages: ["uz-Cyrl-UZ"] }, "uz"],
    [{ languages: [], language: "ru" }, "ru"],
    [{ language: "en-US" }, "en"],
    [{}, "uz"],
  ])("detectLanguage(%j) gives %s", (source, expected) => {
    expect(detectLanguage(source)).toBe(expected);
  });

  it.each([
    ["uz", "a"],
    ["en", "b"],
    ["ru", "c"],
    ["de", "c"],
  ])("pickByLanguage(%s) picks %s", (language, expected) => {
    expect(pickByLanguage(language, "a", "b", "c")).toBe(expected);
  });

  it.each([
    ["uz", true],
    ["ru", true],
    ["en", true],
    ["EN", false],
    ["uz-UZ", false],
    [null, false],
  ])("isLanguage(%j) is %s", (value, expected) => {
    expect(isLanguage(value)).toBe(expected);
  });

  // What the program hands the page is taken only when it is one of the three.
  it.each([
    [{ language: "ru" }, "ru"],
    [{ language: "uz" }, "uz"],
    [{ language: "fr" }, undefined],
    [{ language: "RU" }, undefined],
    [{ language: ["ru"] }, undefined],
    [{ language: new String("ru") }, undefined],
    [{}, undefined],
    [null, undefined],
  ])("programLanguage(%j) is %s", (info, expected) => {
    expect(programLanguage(info)).toBe(expected);
  });
});

describe("loading a language's texts", () => {
  it("holds only the languages loaded, each once it has loaded", async () => {
    vi.resetModules();
    const table = await vi.importActual<typeof import("./textTable")>("./textTable");
    expect(LANGUAGES.filter((language) => table.textsLoaded(language))).toEqual([]);
    expect(table.lookupText("common.cancel", "en")).toBe("common.cancel");
    await table.loadTexts("en");
    expect(LANGUAGES.filter((language) => table.textsLoaded(language))).toEqual(["en"]);
    expect(table.lookupText("common.cancel", "en")).toBe("Cancel");
    expect(table.translate("en", "notes.count", 2)).toBe("2 notes");
    expect(table.isTextKey("common.cancel")).toBe(true);
    await expect(table.loadTexts("de" as Language)).rejects.toThrow("no texts in the language de");
  });
});
