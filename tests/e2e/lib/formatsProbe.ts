// Bundled by own_formats.test.mjs and run inside the program's main page: the page's own date,
// number, count and time-ago texts next to what the engine's locale library writes for the
// same input, so that the tables cannot drift from the engine the program ships with.
import { WRITTEN_DATE_FORMS } from "../../../web/shared/texts/calendarTables";
import { formatDate, formatNumber, formatTimeAgo } from "../../../web/shared/texts/dateFormat";
import { LOCALE_TAGS, type Language } from "../../../web/shared/texts/language";
import { pluralCategoryOf, WRITTEN_NUMBER_FORMS } from "../../../web/shared/texts/numberTables";
import { localTimeZoneIdentifier } from "../../../web/shared/day/calendarMath";
import { engineZoneName } from "../../../web/shared/day/zoneNames";

export interface Mismatch {
  what: string;
  own: string;
  engine: string;
}

// Every month on a day of one or two digits, every weekday, the hours around midnight and
// noon, and years of one to five digits.
function dates(): number[] {
  const times: number[] = [];
  for (let month = 0; month < 12; month++) times.push(new Date(2026, month, month % 2 ? 9 : 28, 14, 3).getTime());
  for (let day = 5; day < 12; day++) times.push(new Date(2026, 9, day, 9, 30).getTime());
  for (const [hours, minutes] of [[0, 0], [0, 59], [1, 5], [9, 0], [11, 59], [12, 0], [12, 30], [13, 1], [21, 45], [23, 59]]) {
    times.push(new Date(2026, 4, 1, hours, minutes).getTime());
  }
  for (const year of [1, 9, 99, 999, 2000, 12345]) {
    const date = new Date(2026, 11, 31, 18, 7);
    date.setFullYear(year);
    times.push(date.getTime());
  }
  return times;
}

const NUMBERS = [
  0, -0, 1, 2, 5, 11, 21, 0.25, 0.5, 1.05, 1.25, 1.0005, 2.675, 12.05, 999.96, 999.9996, 1234, 1234.5, 12345.678,
  1234567, 1e21, 0.0004, 0.0005, 0.004, 0.005, 0.994, 0.995, 1.5, 12.345, -3, -1.5, -0.0001, -1234.5,
];

const AGO_SECONDS = [0, 42, 60, 61, 359, 21 * 60, 22 * 60, 59 * 60 + 59, 3600, 2 * 3600, 5 * 3600, 23 * 3600, 86400, 2 * 86400, 5 * 86400, 21 * 86400, 1234 * 86400];

// The unit and amount the page's time-ago text stands for, as the engine's formatter is asked.
function agoParts(seconds: number): [Intl.RelativeTimeFormatUnit, number] {
  if (seconds < 60) return ["second", 0];
  if (seconds < 3600) return ["minute", Math.floor(seconds / 60)];
  if (seconds < 86400) return ["hour", Math.floor(seconds / 3600)];
  return ["day", Math.floor(seconds / 86400)];
}

// The languages the engine has locale data for: one it lacks writes October in English.
export function languagesOfEngine(): Language[] {
  const october = new Date(2026, 9, 5).getTime();
  return (["en", "ru", "uz"] as const).filter(
    (language) => language === "en" || new Intl.DateTimeFormat(LOCALE_TAGS[language], { month: "long" }).format(october) !== "October",
  );
}

export function compareTexts(languages: readonly Language[]): Mismatch[] {
  const wrong: Mismatch[] = [];
  const check = (what: string, own: string, engine: string) => {
    if (own !== engine) wrong.push({ what, own, engine });
  };
  const now = new Date(2026, 9, 5, 12).getTime();
  for (const language of languages) {
    const tag = LOCALE_TAGS[language];
    for (const options of WRITTEN_DATE_FORMS) {
      const engine = new Intl.DateTimeFormat(tag, options);
      for (const time of dates()) {
        check(`${language} ${JSON.stringify(options)} ${new Date(time).toString()}`, formatDate(time, language, options), engine.format(time));
      }
    }
    for (const options of WRITTEN_NUMBER_FORMS) {
      const engine = new Intl.NumberFormat(tag, options);
      for (const value of NUMBERS) check(`${language} ${JSON.stringify(options)} ${value}`, formatNumber(value, language, options), engine.format(value));
    }
    const ago = new Intl.RelativeTimeFormat(tag, { numeric: "auto" });
    for (const seconds of AGO_SECONDS) {
      const [unit, amount] = agoParts(seconds);
      check(`${language} ${seconds} s ago`, formatTimeAgo(now - seconds * 1000, now, language), ago.format(-amount, unit));
    }
    const plural = new Intl.PluralRules(tag);
    const counts = [...Array.from({ length: 201 }, (_, n) => n), 1000, 1001, 1011, 1021, 1112, 1234, -1, -2, -21, 1.5, 2.5];
    for (const count of counts) check(`${language} plural of ${count}`, pluralCategoryOf(language, count), plural.select(count));
  }
  return wrong;
}

// Each zone name the system's database holds, as the program spells it for the engine.
export function compareZoneNames(names: readonly string[]): Mismatch[] {
  const wrong: Mismatch[] = [];
  for (const name of names) {
    let engine: string;
    try {
      engine = new Intl.DateTimeFormat("en-US", { timeZone: name }).resolvedOptions().timeZone;
    } catch {
      continue; // a zone newer than the engine's data: the engine cannot name it either
    }
    if (engineZoneName(name) !== engine) wrong.push({ what: `zone ${name}`, own: engineZoneName(name), engine });
  }
  return wrong;
}

export function localZones(): { own: string; engine: string } {
  return { own: localTimeZoneIdentifier(), engine: Intl.DateTimeFormat().resolvedOptions().timeZone };
}
