// The texts table: every text the front end shows, looked up by a dotted key whose first part
// names the area ("notes.msg.saved"). Both windows share it.

import { formatText, type TextArgument } from "./format";
import { LANGUAGES, type Language } from "./language";
import { cloudTexts } from "./table/cloud";
import { commonTexts } from "./table/common";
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

// Without arguments the text is returned untouched, placeholders included; with arguments they
// are filled in.
export function translate(language: Language, key: string, ...args: TextArgument[]): string {
  const text = lookupText(key, language);
  return args.length > 0 ? formatText(text, args) : text;
}
