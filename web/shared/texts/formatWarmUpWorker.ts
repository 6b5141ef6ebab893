// Runs in a worker while a window's page is loading its code. The engine reads its date and
// number data the first time a format is made, and keeps it for the whole page process: made
// here, on another thread, the formats the page makes at its start find that data read.
import { LANGUAGES, LOCALE_TAGS } from "./language";

const someDay = new Date(2020, 9, 1);
void Intl.DateTimeFormat().resolvedOptions().timeZone;
for (const language of LANGUAGES) {
  const tag = LOCALE_TAGS[language];
  new Intl.DateTimeFormat(tag, { weekday: "long", day: "numeric", month: "long" }).format(someDay);
  new Intl.NumberFormat(tag).format(1234.5);
  new Intl.PluralRules(tag).select(2);
}
postMessage("done");
