// The texts table: every text the front end shows, looked up by a dotted key whose first part
// names the area ("notes.msg.saved"). Both windows share it.

import { formatText, type TextArgument } from "./format";
import { LANGUAGES, LOCALE_TAGS, type Language } from "./language";
import { cloudTexts } from "./table/cloud";
import { commonTexts } from "./table/common";
import { countTexts } from "./table/counts";
import { deviceTexts } from "./table/device";
import { firmwareTexts } from "./table/firmware";
import { focusTexts } from "./table/focus";
import { habitTexts } from "./table/habits";
import { linuxTexts } from "./table/linux";
import { noteTexts } from "./table/notes";
import { onboardingTexts } from "./table/onboarding";
import { settingsTexts } from "./table/settings";
import { taskTexts } from "./table/tasks";
import type { TextRow, TextRows } from "./table/types";

export type { TextRow } from "./table/types";

// Each section holds whole areas, so no key appears in two of them.
export const TEXT_SECTIONS = [
  commonTexts,
  cloudTexts,
  deviceTexts,
  firmwareTexts,
  focusTexts,
  habitTexts,
  linuxTexts,
  noteTexts,
  onboardingTexts,
  settingsTexts,
  taskTexts,
] as const;

export type TextKey = {
  [I in keyof typeof TEXT_SECTIONS]: keyof (typeof TEXT_SECTIONS)[I];
}[number] &
  string;

export type TextTable = ReadonlyMap<string, TextRow>;

function assemble(sections: readonly TextRows[]): TextTable {
  const table = new Map<string, TextRow>();
  for (const section of sections) {
    for (const [key, row] of Object.entries(section)) table.set(key, row);
  }
  return table;
}

export const TEXT_TABLE: TextTable = assemble(TEXT_SECTIONS);

export function isTextKey(value: string): value is TextKey {
  return TEXT_TABLE.has(value);
}

// The key's text in the language; a text missing there falls back to Uzbek, and an unknown key
// shows itself, so a gap in the table is visible on screen without breaking the page.
export function lookupText(key: string, language: Language): string {
  const row = TEXT_TABLE.get(key);
  if (!row) return key;
  const index = LANGUAGES.indexOf(language);
  const text = index >= 0 ? row[index] : undefined;
  return text ? text : row[0] || key;
}

const pluralRules = new Map<Language, Intl.PluralRules | null>();

// The plural category of a whole count in the language; "other" where the platform has no
// rules for it.
export function pluralCategory(language: Language, count: number): Intl.LDMLPluralRule {
  if (!pluralRules.has(language)) {
    let rules: Intl.PluralRules | null = null;
    try {
      rules = new Intl.PluralRules(LOCALE_TAGS[language]);
    } catch {
      // an engine without plural rules reads every count as "other"
    }
    pluralRules.set(language, rules);
  }
  return pluralRules.get(language)?.select(count) ?? "other";
}

// The key's text for the count its arguments carry (the first number among them), so that "1
// note" and "2 notes" both read right; the plain text when the key has no forms for the language.
function countedText(key: string, language: Language, args: readonly TextArgument[]): string {
  const text = lookupText(key, language);
  const forms = countTexts[key]?.[language];
  const count = args.find((arg): arg is number => typeof arg === "number" && Number.isFinite(arg));
  if (!forms || count === undefined) return text;
  return forms[pluralCategory(language, Math.trunc(count))] ?? text;
}

// Without arguments the text is returned untouched, placeholders included; with arguments they
// are filled in, in the words that go with the count they carry.
export function translate(language: Language, key: string, ...args: TextArgument[]): string {
  return args.length > 0 ? formatText(countedText(key, language, args), args) : lookupText(key, language);
}
