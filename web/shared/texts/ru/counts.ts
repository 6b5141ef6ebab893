// Russian texts that change their words with their count: one text per plural category.
import type { CountForms } from "../languageTexts";

export const countForms: Readonly<Record<string, CountForms>> = {
  "habits.everyMinutes": { one: "Каждую %d мин", few: "Каждые %d мин", many: "Каждые %d мин" },
  "notes.conn.cached": { one: "На Qorvex %d заметка", few: "На Qorvex %d заметки", many: "На Qorvex %d заметок" },
  "notes.count": { one: "%d заметка", few: "%d заметки", many: "%d заметок" },
};
