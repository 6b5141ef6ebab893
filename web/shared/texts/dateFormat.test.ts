import { afterEach, describe, expect, it, vi } from "vitest";
import { capitalizeFirst, formatTimeAgo, formatUzbekDate, type DateOptions } from "./dateFormat";
import type { Language } from "./language";

// Monday 5 October 2026, 09:05 local time.
const october5 = new Date(2026, 9, 5, 9, 5).getTime();
const evening = new Date(2026, 9, 5, 21, 5).getTime();

describe("built-in Uzbek date format", () => {
  it.each<[DateOptions, string]>([
    [{ day: "numeric", month: "long" }, "5-oktabr"],
    [{ weekday: "long", day: "numeric", month: "long" }, "dushanba, 5-oktabr"],
    [{ weekday: "short", day: "numeric", month: "short" }, "Dush, 5-okt"],
    [{ day: "numeric", month: "short", year: "numeric" }, "5-okt, 2026"],
    [{ day: "2-digit", month: "2-digit", year: "numeric" }, "05.10.2026"],
    [{ day: "numeric", month: "numeric" }, "5.10"],
    [{ month: "long", year: "numeric" }, "oktabr, 2026"],
    [{ month: "numeric", year: "numeric" }, "10.2026"],
    [{ year: "numeric" }, "2026"],
    [{ weekday: "long" }, "dushanba"],
    [{ hour: "2-digit", minute: "2-digit" }, "09:05"],
    [{ day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" }, "5-okt, 2026, 09:05"],
  ])("%j gives %s", (options, expected) => {
    expect(formatUzbekDate(october5, options)).toBe(expected);
  });

  it("uses the 24-hour clock", () => {
    expect(formatUzbekDate(evening, { hour: "2-digit", minute: "2-digit" })).toBe("21:05");
  });
});

const RealDateTimeFormat = Intl.DateTimeFormat;

// Loads a fresh copy of the module on a platform whose date formatting treats the locales in
// `lacking` as unknown (falling back to English, as an engine without that locale data does)
// and refuses those in `refusing`.
async function datesOnPlatform(platform: { lacking?: string[]; refusing?: string[] }) {
  class PlatformDateTimeFormat {
    constructor(locale?: string, options?: Intl.DateTimeFormatOptions) {
      if (locale && platform.refusing?.includes(locale)) throw new RangeError("refused");
      const tag = locale && platform.lacking?.includes(locale) ? "en-US" : locale;
      return new RealDateTimeFormat(tag, options);
    }
  }
  vi.stubGlobal("Intl", Object.create(Intl, { DateTimeFormat: { value: PlatformDateTimeFormat } }));
  vi.resetModules();
  return import("./dateFormat");
}

describe("formatting in the interface language", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("writes Uzbek dates and numbers itself when the platform lacks Uzbek", async () => {
    const dates = await datesOnPlatform({ lacking: ["uz-Latn-UZ"] });
    expect(dates.uzbekDatesSupported()).toBe(false);
    expect(dates.formatDate(october5, "uz", { day: "numeric", month: "long" })).toBe("5-oktabr");
    expect(dates.formatDate(october5, "uz", { weekday: "long", day: "numeric", month: "long" })).toBe(
      "dushanba, 5-oktabr",
    );
    expect(dates.formatTime(evening, "uz")).toBe("21:05");
    expect(dates.formatNumber(1234.5, "uz")).toBe("1 234,5");
    expect(dates.formatNumber(1234567.25, "uz")).toBe("1 234 567,25");
  });

  it("counts a platform that refuses the Uzbek locale as lacking it", async () => {
    const dates = await datesOnPlatform({ refusing: ["uz-Latn-UZ"] });
    expect(dates.uzbekDatesSupported()).toBe(false);
    expect(dates.formatDate(october5, "uz", { month: "long" })).toBe("oktabr");
  });

  it("uses the platform's Uzbek when it has it", async () => {
    const dates = await datesOnPlatform({});
    expect(dates.uzbekDatesSupported()).toBe(true);
    expect(dates.formatDate(october5, "uz", { month: "long" }).toLowerCase()).toBe("oktabr");
  });

  it("falls back to English when the platform refuses a locale", async () => {
    const dates = await datesOnPlatform({ refusing: ["ru-RU"] });
    expect(dates.formatDate(october5, "ru", { month: "long" })).toBe("October");
  });

  it.each([
    ["en", "09:05 PM"],
    ["ru", "21:05"],
  ] as const)("formatTime in %s gives %s", async (language, expected) => {
    const dates = await datesOnPlatform({});
    expect(dates.formatTime(evening, language).replace(/\s/g, " ")).toBe(expected);
  });

  // Monday 5 October 2026, 21:05, in each language, as the pages ask for it.
  it.each<[Language, DateOptions, string]>([
    ["uz", { weekday: "long", day: "numeric", month: "long" }, "dushanba, 5-oktabr"],
    ["uz", { day: "numeric", month: "short", year: "numeric" }, "5-okt, 2026"],
    ["uz", { month: "long", year: "numeric" }, "oktabr, 2026"],
    ["en", { weekday: "long", day: "numeric", month: "long" }, "Monday, October 5"],
    ["en", { weekday: "short", day: "numeric", month: "long", year: "numeric" }, "Mon, October 5, 2026"],
    ["en", { day: "numeric", month: "short" }, "Oct 5"],
    ["en", { month: "long", year: "numeric" }, "October 2026"],
    ["ru", { weekday: "long", day: "numeric", month: "long" }, "понедельник, 5 октября"],
    ["ru", { day: "numeric", month: "short", year: "numeric" }, "5 окт. 2026 г."],
    ["ru", { month: "long", year: "numeric" }, "октябрь 2026 г."],
    ["ru", { weekday: "short" }, "пн"],
  ])("writes %s %j as “%s”", async (language, options, text) => {
    const dates = await datesOnPlatform({});
    expect(dates.formatDate(evening, language, options).replace(/\s/g, " ")).toBe(text);
  });

  it("lets the formatters of a language go once another is asked for", async () => {
    const dates = await datesOnPlatform({});
    const options: DateOptions = { day: "numeric", month: "short" };
    const russian = dates.dateFormatter("ru", options);
    expect(dates.dateFormatter("ru", options)).toBe(russian);
    dates.dateFormatter("en", options);
    expect(dates.dateFormatter("ru", options)).not.toBe(russian);
  });

  it("keeps one formatter per language and options, whatever their order", async () => {
    const dates = await datesOnPlatform({});
    const first = dates.dateFormatter("ru", { day: "numeric", month: "short" });
    expect(dates.dateFormatter("ru", { month: "short", day: "numeric" })).toBe(first);
    expect(dates.dateFormatter("en", { day: "numeric", month: "short" })).not.toBe(first);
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
  it.each([
    { ago: 42_000, language: "en", text: "now" },
    { ago: 42_000, language: "ru", text: "сейчас" },
    { ago: 5 * minute + 59_000, language: "en", text: "5 minutes ago" },
    { ago: 3 * 60 * minute, language: "ru", text: "3 часа назад" },
    { ago: 25 * 60 * minute, language: "en", text: "yesterday" },
    { ago: 49 * 60 * minute, language: "en", text: "2 days ago" },
    { ago: -10 * minute, language: "en", text: "now" },
  ] as const)("$ago ms before now reads “$text” in $language", ({ ago, language, text }) => {
    expect(formatTimeAgo(october5 - ago, october5, language)).toBe(text);
  });

  it("writes the Uzbek words itself where the system lacks them", async () => {
    vi.resetModules();
    vi.spyOn(Intl, "DateTimeFormat").mockImplementation(() => ({ format: () => "October" }) as unknown as Intl.DateTimeFormat);
    const fresh = await import("./dateFormat");
    expect(fresh.formatTimeAgo(october5 - 5 * minute, october5, "uz")).toBe("5 daqiqa oldin");
    expect(fresh.formatTimeAgo(october5 - 2 * 60 * minute, october5, "uz")).toBe("2 soat oldin");
    expect(fresh.formatTimeAgo(october5 - 20_000, october5, "uz")).toBe("hozir");
  });
});
