// The texts table: every text the front end shows, looked up by a dotted key whose first part
// names the area ("notes.msg.saved"). Both windows share it. Each language's texts are a module
// of their own, asked for when that language is first drawn: the start waits for the language
// it draws in, and a switch to another language takes effect once that language is loaded, so
// no text is ever drawn in a language that is not there.

import { formatText, type TextArgument } from "./format";
import { DEFAULT_LANGUAGE, isLanguage, type Language } from "./language";
import { pluralCategoryOf } from "./numberTables";
import type { CountForms, LanguageTexts } from "./languageTexts";

export type { LanguageTexts } from "./languageTexts";

const TEXT_MODULES: Readonly<Record<Language, () => Promise<LanguageTexts>>> = {
  uz: () => import("./uz/index").then((module) => module.texts),
  en: () => import("./en/index").then((module) => module.texts),
  ru: () => import("./ru/index").then((module) => module.texts),
};

interface LoadedTexts {
  texts: ReadonlyMap<string, string>;
  counts: Readonly<Record<string, CountForms>>;
}

const loaded = new Map<Language, LoadedTexts>();
const loading = new Map<Language, Promise<void>>();

function assemble({ areas, counts }: LanguageTexts): LoadedTexts {
  const texts = new Map<string, string>();
  for (const area of areas) {
    for (const [key, text] of Object.entries(area)) texts.set(key, text);
  }
  return { texts, counts };
}

export function textsLoaded(language: Language): boolean {
  return loaded.has(language);
}

// Loads the language's texts once; a load that fails (a damaged installation) is tried again at
// the next call.
export function loadTexts(language: Language): Promise<void> {
  if (!isLanguage(language)) return Promise.reject(new Error(`there are no texts in the language ${String(language)}`));
  let load = loading.get(language);
  if (!load) {
    load = TEXT_MODULES[language]().then(
      (texts) => {
        loaded.set(language, assemble(texts));
      },
      (error: unknown) => {
        loading.delete(language);
        throw error;
      },
    );
    loading.set(language, load);
  }
  return load;
}

// How a language's texts are loaded: the program's loader, or a test's.
export interface TextLoading {
  load(language: Language): Promise<void>;
  loaded(language: Language): boolean;
}

export const TEXT_LOADING: TextLoading = { load: loadTexts, loaded: textsLoaded };

// Runs at once if the language's texts are there, else once they are loaded.
export function withTexts(language: Language, run: () => void, texts: TextLoading = TEXT_LOADING): Promise<void> {
  if (texts.loaded(language)) {
    run();
    return Promise.resolve();
  }
  return texts.load(language).then(run);
}

// A language switch that takes effect (`apply`) once the language's texts are there: at once
// when they are, else after their load, unless another switch was asked for meanwhile, which
// then wins. The promise rejects if the load fails, and nothing is applied.
export function languageSwitch(
  apply: (language: Language) => void,
  texts: TextLoading = TEXT_LOADING,
): (language: Language) => Promise<void> {
  let wanted: Language | undefined;
  return (language) => {
    wanted = language;
    return withTexts(
      language,
      () => {
        if (wanted === language) apply(language);
      },
      texts,
    );
  };
}

// Every language holds the same keys, so any loaded one tells.
export function isTextKey(value: string): boolean {
  for (const table of loaded.values()) if (table.texts.has(value)) return true;
  return false;
}

// The key's text in the language; a text missing there falls back to Uzbek, and an unknown key
// shows itself, so a gap in the table is visible on screen without breaking the page.
export function lookupText(key: string, language: Language): string {
  return loaded.get(language)?.texts.get(key) || loaded.get(DEFAULT_LANGUAGE)?.texts.get(key) || key;
}

// The key's text for the count its arguments carry (the first number among them), so that "1
// note" and "2 notes" both read right; the plain text when the key has no forms for the language.
function countedText(key: string, language: Language, args: readonly TextArgument[]): string {
  const text = lookupText(key, language);
  const forms = loaded.get(language)?.counts[key];
  const count = args.find((arg): arg is number => typeof arg === "number" && Number.isFinite(arg));
  if (!forms || count === undefined) return text;
  return forms[pluralCategoryOf(language, Math.trunc(count))] ?? text;
}

// Without arguments the text is returned untouched, placeholders included; with arguments they
// are filled in, in the words that go with the count they carry.
export function translate(language: Language, key: string, ...args: TextArgument[]): string {
  return args.length > 0 ? formatText(countedText(key, language, args), args) : lookupText(key, language);
}
