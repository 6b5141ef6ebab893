// The three interface languages and the rules for choosing between them.
import { nativeWindowInfo, type NativeWindowInfo } from "../../core/native";

export const LANGUAGES = ["uz", "en", "ru"] as const;

export type Language = (typeof LANGUAGES)[number];

export const DEFAULT_LANGUAGE: Language = "uz";

// Each language is offered under its own name, whatever the current language is.
export const LANGUAGE_NAMES: Readonly<Record<Language, string>> = {
  uz: "O'zbekcha",
  en: "English",
  ru: "Русский",
};

// Locale tags handed to the platform's number and date formatting.
export const LOCALE_TAGS: Readonly<Record<Language, string>> = {
  uz: "uz-Latn-UZ",
  en: "en-US",
  ru: "ru-RU",
};

export function isLanguage(value: unknown): value is Language {
  return value === "uz" || value === "en" || value === "ru";
}

export interface LanguageSource {
  readonly languages?: readonly string[];
  readonly language?: string;
}

function systemLanguageSource(): LanguageSource {
  return typeof navigator === "undefined" ? {} : navigator;
}

// The default language from the system's preferred languages: only the first one counts, so
// a German system with English second still starts in Uzbek.
export function detectLanguage(source: LanguageSource = systemLanguageSource()): Language {
  const first = source.languages?.[0] ?? source.language ?? "";
  const tag = String(first).toLowerCase();
  if (tag.startsWith("uz")) return "uz";
  if (tag.startsWith("ru")) return "ru";
  if (tag.startsWith("en")) return "en";
  return DEFAULT_LANGUAGE;
}

// The language the program found in the settings as it started the page, when it names one of
// the three: the start asks for its texts at once. What the page reads from the settings still
// decides which language is drawn.
export function programLanguage(info: Pick<NativeWindowInfo, "language"> | null = nativeWindowInfo()): Language | undefined {
  const language = info?.language;
  return isLanguage(language) ? language : undefined;
}

// Chooses one of three values written inline; Russian also stands for any unexpected language
// so that code written with a fixed set of three never ends up with nothing.
export function pickByLanguage<T>(language: string, uz: T, en: T, ru: T): T {
  if (language === "uz") return uz;
  if (language === "en") return en;
  return ru;
}
