// Texts that carry a count and change their words with it: per language, one text for each
// plural category the count falls in (Intl.PluralRules: English one/other, Russian
// one/few/many, Uzbek one/other). The key's row in its section stays the text for any other
// category and for a lookup without a count. Uzbek keeps the noun singular after a number, so
// its rows read right for every count and need no forms here.

import type { Language } from "../language";

export type CountForms = Readonly<Partial<Record<Intl.LDMLPluralRule, string>>>;

export type CountTexts = Readonly<Record<string, Readonly<Partial<Record<Language, CountForms>>>>>;

export const countTexts: CountTexts = {
  "habits.everyMinutes": {
    ru: { one: "Каждую %d мин", few: "Каждые %d мин", many: "Каждые %d мин" },
  },
  "notes.conn.cached": {
    en: { one: "%d note is on Qorvex", other: "%d notes are on Qorvex" },
    ru: { one: "На Qorvex %d заметка", few: "На Qorvex %d заметки", many: "На Qorvex %d заметок" },
  },
  "notes.count": {
    en: { one: "%d note", other: "%d notes" },
    ru: { one: "%d заметка", few: "%d заметки", many: "%d заметок" },
  },
  "notify.focusBody": {
    en: { one: "%@ · %d focus session today.", other: "%@ · %d focus sessions today." },
  },
};
