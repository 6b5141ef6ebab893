import { describe, expect, it } from "vitest";
import { placeholdersOf } from "./format";
import { LANGUAGES, type Language } from "./language";
import { lookupText, translate } from "./textTable";
import { ALL_TEXTS, TEXT_ROWS } from "./texts.fixture";

const COUNTS = [0, 1, 2, 5, 11, 21, 22, 25, 101] as const;

// Each key's text for the counts above, in the order of COUNTS.
const expected: Record<Language, Record<string, (n: number) => string>> = {
  uz: {
    "notes.count": (n) => `${n} ta qayd`,
    "notes.conn.cached": (n) => `Qorvexda ${n} ta qayd bor`,
    "notify.focusBody": (n) => `Hisobot · bugun ${n} ta fokus sessiyasi.`,
    "habits.everyMinutes": (n) => `Har ${n} daqiqada`,
  },
  en: {
    "notes.count": (n) => (n === 1 ? "1 note" : `${n} notes`),
    "notes.conn.cached": (n) => (n === 1 ? "1 note is on Qorvex" : `${n} notes are on Qorvex`),
    "notify.focusBody": (n) => (n === 1 ? "Hisobot · 1 focus session today." : `Hisobot · ${n} focus sessions today.`),
    "habits.everyMinutes": (n) => `Every ${n} min`,
  },
  ru: {
    "notes.count": (n) => `${n} ${ruWord(n, "заметка", "заметки", "заметок")}`,
    "notes.conn.cached": (n) => `На Qorvex ${n} ${ruWord(n, "заметка", "заметки", "заметок")}`,
    "notify.focusBody": (n) => `Hisobot · сессий фокуса сегодня: ${n}.`,
    "habits.everyMinutes": (n) => `${ruWord(n, "Каждую", "Каждые", "Каждые")} ${n} мин`,
  },
};

// Russian by hand: one for 1, 21, 101; few for 2-4, 22; many for 0, 5-20, 25.
function ruWord(n: number, one: string, few: string, many: string): string {
  const tens = n % 100;
  if (tens >= 11 && tens <= 14) return many;
  if (n % 10 === 1) return one;
  if (n % 10 >= 2 && n % 10 <= 4) return few;
  return many;
}

const args = (key: string, n: number) => (key === "notify.focusBody" ? ["Hisobot", n] : [n]);

describe("count texts", () => {
  const cases = LANGUAGES.flatMap((language) =>
    Object.keys(expected[language]).flatMap((key) => COUNTS.map((n) => [language, key, n] as const)),
  );

  it.each(cases)("read right in %s: %s with %i", (language, key, n) => {
    expect(translate(language, key, ...args(key, n))).toBe(expected[language][key](n));
  });

  it("choose the form by the whole count and keep the plain text without one", () => {
    expect(translate("en", "notes.count", 1.7)).toBe("1 note");
    expect(translate("ru", "notes.count", 2.5)).toBe("2 заметки");
    expect(translate("en", "notes.count")).toBe("%d notes");
    expect(translate("en", "notes.count", Number.NaN)).toBe(" notes");
  });

  it("are forms of keys in the table, asking for the arguments their row asks for", () => {
    for (const language of LANGUAGES) {
      for (const [key, forms] of Object.entries(ALL_TEXTS[language].counts)) {
        expect(TEXT_ROWS.has(key), key).toBe(true);
        const row = placeholdersOf(lookupText(key, language));
        for (const form of Object.values(forms)) expect(placeholdersOf(form), `${key} ${language}: ${form}`).toEqual(row);
      }
    }
  });
});
