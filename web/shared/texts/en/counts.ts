// English texts that change their words with their count: one text per plural category.
import type { CountForms } from "../languageTexts";

export const countForms: Readonly<Record<string, CountForms>> = {
  "notes.conn.cached": { one: "%d note is on Qorvex", other: "%d notes are on Qorvex" },
  "notes.count": { one: "%d note", other: "%d notes" },
  "notify.focusBody": { one: "%@ · %d focus session today.", other: "%@ · %d focus sessions today." },
};
