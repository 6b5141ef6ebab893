// Number and date formatting in the interface language.
//
// The embedded engine may lack Uzbek locale data; it then formats "uz-Latn-UZ" in some other
// language. For that case Uzbek dates are written from built-in calendar names and Uzbek
// numbers from the English format with the separators swapped.

import { LOCALE_TAGS, isLanguage, type Language } from "./language";

export const UZBEK_MONTHS = [
  "yanvar", "fevral", "mart", "aprel", "may", "iyun",
  "iyul", "avgust", "sentabr", "oktabr", "noyabr", "dekabr",
] as const;

export const UZBEK_SHORT_MONTHS = [
  "yan", "fev", "mar", "apr", "may", "iyn", "iyl", "avg", "sen", "okt", "noy", "dek",
] as const;

// Both weekday lists begin with Sunday, as `Date.getDay` counts.
export const UZBEK_WEEKDAYS = [
  "yakshanba", "dushanba", "seshanba", "chorshanba", "payshanba", "juma", "shanba",
] as const;

export const UZBEK_SHORT_WEEKDAYS = ["Yak", "Dush", "Sesh", "Chor", "Pay", "Jum", "Shan"] as const;

export type DateOptions = Pick<
  Intl.DateTimeFormatOptions,
  "weekday" | "day" | "month" | "year" | "hour" | "minute" | "hourCycle"
>;

export interface DateFormatter {
  format(time: number): string;
}

let uzbekSupport: boolean | null = null;

// Decided once per page: the platform knows Uzbek when it names October "oktabr".
export function uzbekDatesSupported(): boolean {
  if (uzbekSupport === null) {
    try {
      const october = new Date(2026, 9, 5, 12).getTime();
      const month = new Intl.DateTimeFormat(LOCALE_TAGS.uz, { month: "long" }).format(october);
      uzbekSupport = month.toLowerCase() === "oktabr";
    } catch {
      uzbekSupport = false;
    }
  }
  return uzbekSupport;
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

// Writes a date the way the Uzbek locale data would: "5-oktabr, 2026", "05.10.2026",
// "dushanba, 5-oktabr", with a 24-hour time after a comma.
export function formatUzbekDate(time: number, options: DateOptions): string {
  const date = new Date(time);
  const numericMonth = options.month === "numeric" || options.month === "2-digit";

  const day = options.day
    ? options.day === "2-digit" ? twoDigits(date.getDate()) : String(date.getDate())
    : "";
  let month = "";
  if (numericMonth) month = twoDigits(date.getMonth() + 1);
  else if (options.month === "long") month = UZBEK_MONTHS[date.getMonth()];
  else if (options.month) month = UZBEK_SHORT_MONTHS[date.getMonth()];

  let text = [day, month].filter(Boolean).join(numericMonth ? "." : "-");
  if (options.year) {
    const year = String(date.getFullYear()).padStart(4, "0");
    text = text ? text + (numericMonth ? "." : ", ") + year : year;
  }
  if (options.weekday) {
    const weekday =
      options.weekday === "long" ? UZBEK_WEEKDAYS[date.getDay()] : UZBEK_SHORT_WEEKDAYS[date.getDay()];
    text = text ? `${weekday}, ${text}` : weekday;
  }
  if (options.hour || options.minute) {
    const clock = `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
    text = text ? `${text}, ${clock}` : clock;
  }
  return text;
}

function optionsKey(options: DateOptions): string {
  return Object.keys(options)
    .sort()
    .map((name) => `${name}=${String(options[name as keyof DateOptions])}`)
    .join(";");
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

const dateFormatters = new Map<string, DateFormatter>();
let formattersLanguage: Language | null = null;

// The formatters of one language at a time: each holds its own copy of its locale's names, so
// those of the language left behind go when another is asked for, as when the person changes
// the interface language.
function formattersOf(language: Language): void {
  if (formattersLanguage === language) return;
  formattersLanguage = language;
  dateFormatters.clear();
  numberFormatters.clear();
  relativeFormatter = undefined;
}

// Formatters are costly to build and pages format many dates per render, so they are kept per
// options for as long as the language stays.
export function dateFormatter(language: Language, options: DateOptions): DateFormatter {
  const lang = isLanguage(language) ? language : "uz";
  formattersOf(lang);
  const key = optionsKey(options);
  let formatter = dateFormatters.get(key);
  if (!formatter) {
    const frozen = { ...options };
    formatter =
      lang === "uz" && !uzbekDatesSupported()
        ? { format: (time: number) => formatUzbekDate(time, frozen) }
        : platformDateFormatter(lang, frozen);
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

function numberFormatter(language: Language, tag: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  formattersOf(language);
  const key = `${tag}|${JSON.stringify(options, Object.keys(options).sort())}`;
  let formatter = numberFormatters.get(key);
  if (!formatter) {
    try {
      formatter = new Intl.NumberFormat(tag, options);
    } catch {
      formatter = new Intl.NumberFormat("en-US");
    }
    numberFormatters.set(key, formatter);
  }
  return formatter;
}

// Uzbek groups thousands with a blank and writes a decimal comma; without Uzbek locale data the
// English format is converted symbol for symbol.
export function formatNumber(
  value: number,
  language: Language,
  options: Intl.NumberFormatOptions = {},
): string {
  if (language === "uz" && !uzbekDatesSupported()) {
    return numberFormatter(language, "en-US", options)
      .format(value)
      .replace(/[,.]/g, (symbol) => (symbol === "," ? " " : ","));
  }
  const lang = isLanguage(language) ? language : "uz";
  return numberFormatter(lang, LOCALE_TAGS[lang], options).format(value);
}

// Upper-cases the first character (a whole code point, so a letter outside the basic plane is
// not split) and leaves the rest alone, as month titles need: "oktabr 2026" -> "Oktabr 2026".
export function capitalizeFirst(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const head = String.fromCodePoint(first);
  return head.toLocaleUpperCase() + text.slice(head.length);
}

// The relative-time formatter of the language the formatters are kept for.
let relativeFormatter: Intl.RelativeTimeFormat | undefined;

const RELATIVE_STEPS: readonly [Intl.RelativeTimeFormatUnit, number][] = [
  ["minute", 60],
  ["hour", 60 * 60],
  ["day", 24 * 60 * 60],
];
const UZBEK_UNITS: Partial<Record<Intl.RelativeTimeFormatUnit, string>> = { minute: "daqiqa", hour: "soat", day: "kun" };

// How long ago `time` was, in the largest whole unit up to days ("5 minutes ago", "yesterday");
// a time in the future counts as now. Without Uzbek locale data the Uzbek words are written here.
export function formatTimeAgo(time: number, now: number, language: Language): string {
  const seconds = Math.max(0, Math.floor((now - time) / 1000));
  let unit: Intl.RelativeTimeFormatUnit = "second";
  let amount = seconds;
  for (const [name, size] of RELATIVE_STEPS) {
    if (seconds < size) break;
    unit = name;
    amount = Math.floor(seconds / size);
  }
  // Under a minute it is "now": a count of seconds would tick on every look.
  if (unit === "second") amount = 0;
  if (language === "uz" && !uzbekDatesSupported()) return amount === 0 ? "hozir" : `${amount} ${UZBEK_UNITS[unit]} oldin`;
  const lang = isLanguage(language) ? language : "uz";
  formattersOf(lang);
  relativeFormatter ??= new Intl.RelativeTimeFormat(LOCALE_TAGS[lang], { numeric: "auto" });
  return relativeFormatter.format(-amount, unit);
}
