// Number and date formatting in the interface language. The pages' own option sets are
// written from the program's tables (calendarTables.ts, numberTables.ts), so a page never
// makes the engine load its locale library; any other option set is left to the engine.

import { dateFormKey, writeDate, writesDateForm, type DateOptions } from "./calendarTables";
import { LOCALE_TAGS, isLanguage, type Language } from "./language";
import { writeAgo, writeNumber, writesNumberForm, type AgoUnit } from "./numberTables";

export type { DateOptions } from "./calendarTables";

export interface DateFormatter {
  format(time: number): string;
}

function platformDateFormatter(language: Language, options: DateOptions): DateFormatter {
  try {
    return new Intl.DateTimeFormat(LOCALE_TAGS[language], options);
  } catch {
    // A locale or option the platform refuses: English still gives a readable date.
    try {
      return new Intl.DateTimeFormat("en-US", options);
    } catch {
      return new Intl.DateTimeFormat("en-US");
    }
  }
}

// Writes from the tables, and leaves to the engine only an instant they do not write (not a
// date, before the year 1), making its format the first time one comes.
function writtenDateFormatter(language: Language, options: DateOptions): DateFormatter {
  let platform: DateFormatter | undefined;
  return {
    format: (time) => writeDate(language, time, options) ?? (platform ??= platformDateFormatter(language, options)).format(time),
  };
}

const dateFormatters = new Map<string, DateFormatter>();
let formattersLanguage: Language | null = null;

// The formatters of one language at a time: those the engine makes each hold a copy of their
// locale's names, so those of the language left behind go when another is asked for, as when
// the person changes the interface language.
function formattersOf(language: Language): void {
  if (formattersLanguage === language) return;
  formattersLanguage = language;
  dateFormatters.clear();
  numberFormatters.clear();
}

function languageOf(language: Language): Language {
  return isLanguage(language) ? language : "uz";
}

// Kept per options for as long as the language stays: pages format many dates per render, and
// a format the engine makes is costly to build.
export function dateFormatter(language: Language, options: DateOptions): DateFormatter {
  const lang = languageOf(language);
  formattersOf(lang);
  const key = dateFormKey(options);
  let formatter = dateFormatters.get(key);
  if (!formatter) {
    const frozen = { ...options };
    formatter = writesDateForm(frozen) ? writtenDateFormatter(lang, frozen) : platformDateFormatter(lang, frozen);
    dateFormatters.set(key, formatter);
  }
  return formatter;
}

// `time` is in Unix milliseconds.
export function formatDate(time: number, language: Language, options: DateOptions): string {
  return dateFormatter(language, options).format(time);
}

// Hour and minute with two digits each; English readers get a 12-hour clock.
export function formatTime(time: number, language: Language): string {
  return formatDate(time, language, {
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: language === "en" ? "h12" : "h23",
  });
}

const numberFormatters = new Map<string, Intl.NumberFormat>();

function platformNumberFormatter(language: Language, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  formattersOf(language);
  const key = JSON.stringify(options, Object.keys(options).sort());
  let formatter = numberFormatters.get(key);
  if (!formatter) {
    try {
      formatter = new Intl.NumberFormat(LOCALE_TAGS[language], options);
    } catch {
      formatter = new Intl.NumberFormat("en-US");
    }
    numberFormatters.set(key, formatter);
  }
  return formatter;
}

export function formatNumber(value: number, language: Language, options: Intl.NumberFormatOptions = {}): string {
  const lang = languageOf(language);
  const written = writesNumberForm(options) ? writeNumber(value, lang, options) : undefined;
  return written ?? platformNumberFormatter(lang, options).format(value);
}

// Upper-cases the first character (a whole code point, so a letter outside the basic plane is
// not split) and leaves the rest alone, as month titles need: "oktabr 2026" -> "Oktabr 2026".
export function capitalizeFirst(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const head = String.fromCodePoint(first);
  return head.toLocaleUpperCase() + text.slice(head.length);
}

const AGO_STEPS: readonly [AgoUnit, number][] = [
  ["minute", 60],
  ["hour", 60 * 60],
  ["day", 24 * 60 * 60],
];

// How long ago `time` was, in the largest whole unit up to days ("5 minutes ago", "yesterday");
// a time in the future counts as now.
export function formatTimeAgo(time: number, now: number, language: Language): string {
  const seconds = Math.max(0, Math.floor((now - time) / 1000));
  let unit: AgoUnit = "second";
  let amount = seconds;
  for (const [name, size] of AGO_STEPS) {
    if (seconds < size) break;
    unit = name;
    amount = Math.floor(seconds / size);
  }
  // Under a minute it is "now": a count of seconds would tick on every look.
  return writeAgo(unit === "second" ? 0 : amount, unit, languageOf(language));
}
