import { afterEach, describe, expect, it, vi } from "vitest";
import { WRITTEN_DATE_FORMS } from "./calendarTables";
import { capitalizeFirst, dateFormatter, formatDate, formatNumber, formatTime, formatTimeAgo, type DateOptions } from "./dateFormat";
import { LANGUAGES, type Language } from "./language";
import { WRITTEN_NUMBER_FORMS } from "./numberTables";
import { translate } from "./textTable";

const at = (year: number, month: number, day: number, hours = 0, minutes = 0) => new Date(year, month - 1, day, hours, minutes).getTime();

const DMY_HM: DateOptions = { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" };

// The engine's own output for the pages' option sets (Chromium 102), character for character:
// the program test compares every set and many more dates in the real page.
describe("dates from the program's tables", () => {
  it.each<[Language, DateOptions, number, string]>([
    ["en", { weekday: "long", day: "numeric", month: "long" }, at(2026, 10, 5), "Monday, October 5"],
    ["en", { weekday: "short", day: "numeric", month: "long", year: "numeric" }, at(2026, 10, 25), "Sun, October 25, 2026"],
    ["en", { month: "long", year: "numeric" }, at(999, 1, 3), "January 999"],
    ["en", { day: "numeric", month: "short" }, at(2026, 9, 9), "Sep 9"],
    ["en", DMY_HM, at(2026, 10, 5), "Oct 5, 2026, 12:00\u202fAM"],
    ["en", { hour: "2-digit", minute: "2-digit", hourCycle: "h12" }, at(2026, 10, 5, 12, 7), "12:07\u202fPM"],
    ["en", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }, at(2026, 10, 5, 0, 5), "00:05"],
    ["ru", { month: "long", year: "numeric" }, at(2026, 10, 5), "октябрь 2026\u202fг."],
    ["ru", { day: "numeric", month: "long" }, at(2026, 10, 5), "5 октября"],
    ["ru", { day: "numeric", month: "short" }, at(2026, 5, 5), "5 мая"],
    ["ru", { day: "numeric", month: "short" }, at(2026, 2, 2), "2 февр."],
    ["ru", { day: "numeric", month: "short", year: "numeric" }, at(2026, 11, 11), "11 нояб. 2026\u202fг."],
    ["ru", DMY_HM, at(2026, 10, 25, 23, 59), "25 окт. 2026\u202fг., 23:59"],
    ["ru", { weekday: "long", day: "numeric", month: "short" }, at(2026, 10, 25), "воскресенье, 25 окт."],
    ["ru", { weekday: "short" }, at(2026, 10, 5), "пн"],
    ["ru", { hour: "2-digit", minute: "2-digit", hourCycle: "h12" }, at(2026, 10, 5), "12:00\u202fAM"],
    ["ru", { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit", hourCycle: "h23" }, at(2026, 10, 5, 12, 7), "5 окт., 12:07"],
    ["uz", { month: "long", year: "numeric" }, at(2026, 10, 5), "oktabr, 2026"],
    ["uz", { day: "numeric", month: "long", year: "numeric" }, at(999, 1, 3), "3-yanvar, 999"],
    ["uz", { weekday: "short", day: "numeric", month: "long", year: "numeric" }, at(2026, 10, 25), "Yak, 25-oktabr, 2026"],
    ["uz", { hour: "2-digit", minute: "2-digit", hourCycle: "h12" }, at(999, 1, 3, 13), "01:00\u202fTK"],
    ["uz", DMY_HM, at(2026, 10, 5), "5-okt, 2026, 00:00"],
    ["uz", { day: "numeric", month: "short" }, at(2026, 6, 6), "6-iyn"],
  ])("%s %j of %d reads %j", (language, options, time, text) => {
    expect(formatDate(time, language, options)).toBe(text);
  });

  it.each([
    ["en", "09:05\u202fPM"],
    ["ru", "21:05"],
    ["uz", "21:05"],
  ] as const)("formatTime in %s gives %j", (language, expected) => {
    expect(formatTime(at(2026, 10, 5, 21, 5), language)).toBe(expected);
  });
});

describe("formatting in the interface language", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it("makes no locale format for the pages' dates, numbers, counts and times ago", () => {
    const made = (["DateTimeFormat", "NumberFormat", "PluralRules", "RelativeTimeFormat"] as const).map((name) => vi.spyOn(Intl, name));
    for (const language of LANGUAGES) {
      for (const options of WRITTEN_DATE_FORMS) formatDate(at(2026, 10, 5, 9, 5), language, options);
      for (const options of WRITTEN_NUMBER_FORMS) formatNumber(1234.5, language, options);
      formatTime(at(2026, 10, 5, 21, 5), language);
      formatTimeAgo(at(2026, 10, 5), at(2026, 10, 7), language);
      translate(language, "notes.count", 3);
    }
    for (const spy of made) expect(spy).not.toHaveBeenCalled();
  });

  const yearZero = new Date(2026, 9, 5).setFullYear(0);
  const longDate: DateOptions = { year: "numeric", month: "long", day: "numeric" };
  it.each<[string, () => string, () => string]>([
    [
      "another option set",
      () => formatDate(at(2026, 10, 5), "en", { day: "2-digit", month: "2-digit", year: "numeric" }),
      () => "10/05/2026",
    ],
    ["a year before the first", () => formatDate(yearZero, "en", longDate), () => new Intl.DateTimeFormat("en-US", longDate).format(yearZero)],
    ["other number options", () => formatNumber(0.5, "en", { minimumFractionDigits: 2 }), () => "0.50"],
    ["a number that is not finite", () => formatNumber(Number.POSITIVE_INFINITY, "en"), () => "∞"],
  ])("leaves %s to the engine", (_, format, engine) => {
    expect(format()).toBe(engine());
  });

  it("throws on an instant that is not a date, as the engine does", () => {
    expect(() => formatDate(Number.NaN, "ru", { day: "numeric", month: "long" })).toThrow(RangeError);
  });

  it("falls back to English when the platform refuses a locale", () => {
    const Real = Intl.DateTimeFormat;
    vi.stubGlobal(
      "Intl",
      Object.create(Intl, {
        DateTimeFormat: {
          value: function (locale?: string, options?: Intl.DateTimeFormatOptions) {
            if (locale === "ru-RU") throw new RangeError("refused");
            return new Real(locale, options);
          },
        },
      }),
    );
    expect(formatDate(at(2026, 10, 5), "ru", { month: "long" })).toBe("October");
  });

  it("lets the formatters of a language go once another is asked for", () => {
    const options: DateOptions = { day: "numeric", month: "short" };
    const russian = dateFormatter("ru", options);
    expect(dateFormatter("ru", options)).toBe(russian);
    dateFormatter("en", options);
    expect(dateFormatter("ru", options)).not.toBe(russian);
  });

  it("keeps one formatter per language and options, whatever their order", () => {
    const first = dateFormatter("ru", { day: "numeric", month: "short" });
    expect(dateFormatter("ru", { month: "short", day: "numeric" })).toBe(first);
    expect(dateFormatter("en", { day: "numeric", month: "short" })).not.toBe(first);
  });
});

describe("capitalizeFirst", () => {
  it.each([
    ["oktabr 2026", "Oktabr 2026"],
    ["ёлка", "Ёлка"],
    ["o'zbekcha", "O'zbekcha"],
    ["Already", "Already"],
    ["", ""],
    ["𐐨x", "𐐀x"],
  ])("%j gives %j", (text, expected) => {
    expect(capitalizeFirst(text)).toBe(expected);
  });
});

describe("time ago", () => {
  const minute = 60_000;
  const day = 24 * 60 * minute;
  it.each([
    { ago: 42_000, language: "en", text: "now" },
    { ago: 42_000, language: "ru", text: "сейчас" },
    { ago: 20_000, language: "uz", text: "hozir" },
    { ago: 5 * minute + 59_000, language: "en", text: "5 minutes ago" },
    { ago: minute, language: "en", text: "1 minute ago" },
    { ago: 21 * minute, language: "ru", text: "21 минуту назад" },
    { ago: 22 * minute, language: "ru", text: "22 минуты назад" },
    { ago: 5 * minute, language: "uz", text: "5 daqiqa oldin" },
    { ago: 3 * 60 * minute, language: "ru", text: "3 часа назад" },
    { ago: 2 * 60 * minute, language: "uz", text: "2 soat oldin" },
    { ago: 25 * 60 * minute, language: "en", text: "yesterday" },
    { ago: day, language: "uz", text: "kecha" },
    { ago: 2 * day, language: "ru", text: "позавчера" },
    { ago: 25 * day, language: "ru", text: "25 дней назад" },
    { ago: 49 * 60 * minute, language: "en", text: "2 days ago" },
    { ago: -10 * minute, language: "en", text: "now" },
  ] as const)("$ago ms before now reads “$text” in $language", ({ ago, language, text }) => {
    const now = at(2026, 10, 5);
    expect(formatTimeAgo(now - ago, now, language)).toBe(text);
  });
});
