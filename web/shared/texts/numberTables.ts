// Numbers, counts and "how long ago" in the three interface languages, written as the web
// engine's locale data writes them (see calendarTables.ts for why the pages do not ask the
// engine). Only the number options below are written here; any other is left to the engine.

import type { Language } from "./language";

export type NumberOptions = Pick<Intl.NumberFormatOptions, "style" | "maximumFractionDigits">;

export const WRITTEN_NUMBER_FORMS: readonly NumberOptions[] = [
  {},
  { maximumFractionDigits: 1 },
  { style: "percent", maximumFractionDigits: 0 },
];

export function numberFormKey(options: NumberOptions): string {
  return `${options.style ?? "decimal"}/${options.maximumFractionDigits ?? ""}`;
}

const WRITTEN_KEYS = new Set(WRITTEN_NUMBER_FORMS.map(numberFormKey));

export function writesNumberForm(options: Intl.NumberFormatOptions): boolean {
  const known: readonly string[] = ["style", "maximumFractionDigits"];
  return Object.keys(options).every((name) => known.includes(name)) && WRITTEN_KEYS.has(numberFormKey(options));
}

interface NumberSymbols {
  group: string;
  decimal: string;
  percent: (digits: string) => string;
}

const SYMBOLS: Readonly<Record<Language, NumberSymbols>> = {
  en: { group: ",", decimal: ".", percent: (digits) => `${digits}%` },
  ru: { group: "\u00a0", decimal: ",", percent: (digits) => `${digits}\u00a0%` },
  uz: { group: "\u00a0", decimal: ",", percent: (digits) => `${digits}%` },
};

// The decimal digits of a finite number at or above zero, as the shortest text that reads back
// as the same number, and where its point falls among them: 1234.5 gives "12345" and 4. The
// engine rounds this decimal, not the binary value behind it, so 1.0005 rounds up.
function decimalDigits(value: number): { digits: string; point: number } {
  const [mantissa, exponent] = value.toExponential().split("e");
  return { digits: mantissa.replace(".", ""), point: Number(exponent) + 1 };
}

function increment(digits: string): string {
  let at = digits.length;
  while (at > 0 && digits[at - 1] === "9") at--;
  if (at === 0) return `1${"0".repeat(digits.length)}`;
  return digits.slice(0, at - 1) + String(Number(digits[at - 1]) + 1) + "0".repeat(digits.length - at);
}

// Rounds half away from zero to `fraction` digits after the point and drops trailing zeros
// after it; gives the whole part and the fraction's digits.
function rounded(digits: string, point: number, fraction: number): { whole: string; part: string } {
  // The digits of the number times 10^fraction, up to its point.
  const keep = point + fraction;
  let scaled = keep <= 0 ? "" : digits.slice(0, keep).padEnd(keep, "0");
  if (keep >= 0 && digits.charCodeAt(keep) >= 53 /* "5" */) scaled = increment(scaled);
  scaled = scaled.padStart(fraction + 1, "0");
  const wholeLength = scaled.length - fraction;
  return {
    whole: scaled.slice(0, wholeLength).replace(/^0+(?=\d)/, ""),
    part: scaled.slice(wholeLength).replace(/0+$/, ""),
  };
}

function grouped(whole: string, group: string): string {
  return whole.replace(/\B(?=(\d{3})+$)/g, group);
}

// The text of a number in one of the option sets above; undefined for one the table does not
// write (not a finite number), which the engine then writes.
export function writeNumber(value: number, language: Language, options: NumberOptions): string | undefined {
  if (!Number.isFinite(value)) return undefined;
  const symbols = SYMBOLS[language];
  const percent = options.style === "percent";
  const fraction = options.maximumFractionDigits ?? (percent ? 0 : 3);
  const { digits, point } = decimalDigits(Math.abs(value));
  const { whole, part } = rounded(digits, point + (percent ? 2 : 0), fraction);
  const text = grouped(whole, symbols.group) + (part ? symbols.decimal + part : "");
  // Negative zero, and a negative number that rounds to zero, keep their sign.
  const signed = value < 0 || Object.is(value, -0) ? `-${text}` : text;
  return percent ? symbols.percent(signed) : signed;
}

export type PluralCategory = Intl.LDMLPluralRule;

// The plural category of a count: English and Uzbek have one and other; Russian one, few and
// many for whole counts and other for fractions. The sign does not count.
export function pluralCategoryOf(language: Language, count: number): PluralCategory {
  const n = Math.abs(count);
  if (!Number.isInteger(n)) return "other";
  if (language !== "ru") return n === 1 ? "one" : "other";
  const last = n % 10;
  const lastTwo = n % 100;
  if (last === 1 && lastTwo !== 11) return "one";
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return "few";
  return "many";
}

export type AgoUnit = "second" | "minute" | "hour" | "day";

type AgoWords = Readonly<Record<Exclude<AgoUnit, "second">, Partial<Record<PluralCategory, string>>>>;

interface AgoTable {
  now: string;
  // Whole-unit amounts with words of their own ("yesterday").
  named: Readonly<Partial<Record<`${AgoUnit}${number}`, string>>>;
  units: AgoWords;
  ago: (amount: string, unit: string) => string;
}

const AGO: Readonly<Record<Language, AgoTable>> = {
  en: {
    now: "now",
    named: { day1: "yesterday" },
    units: { minute: { one: "minute", other: "minutes" }, hour: { one: "hour", other: "hours" }, day: { one: "day", other: "days" } },
    ago: (amount, unit) => `${amount} ${unit} ago`,
  },
  ru: {
    now: "сейчас",
    named: { day1: "вчера", day2: "позавчера" },
    units: {
      minute: { one: "минуту", few: "минуты", many: "минут" },
      hour: { one: "час", few: "часа", many: "часов" },
      day: { one: "день", few: "дня", many: "дней" },
    },
    ago: (amount, unit) => `${amount} ${unit} назад`,
  },
  uz: {
    now: "hozir",
    named: { day1: "kecha" },
    units: { minute: { other: "daqiqa" }, hour: { other: "soat" }, day: { other: "kun" } },
    ago: (amount, unit) => `${amount} ${unit} oldin`,
  },
};

// "5 minutes ago" for a whole amount of a unit in the past; the second is only ever "now".
export function writeAgo(amount: number, unit: AgoUnit, language: Language): string {
  const table = AGO[language];
  if (unit === "second") return table.now;
  const named = table.named[`${unit}${amount}`];
  if (named) return named;
  const forms = table.units[unit];
  const word = forms[pluralCategoryOf(language, amount)] ?? forms.other ?? "";
  return table.ago(writeNumber(amount, language, {}) ?? String(amount), word);
}
