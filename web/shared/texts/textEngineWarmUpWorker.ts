// Runs in a worker while a window's page is loading its code. The first time the engine makes
// a date or number format it reads its locale data, and the first time it lays out text in a
// face it loads that face; both are kept for the whole page process. Done here, on another
// thread, the page's own first formats and first layout find them ready.
import { LANGUAGES, LOCALE_TAGS, isLanguage, type Language } from "./language";

export interface TextEngineWarmUp {
  // The page's font stack, as its style sheets give it on this platform; empty for none.
  font: string;
  // The language the page will most likely be drawn in; every language where it is not known.
  // The engine keeps each language's data it read for the life of the page process.
  language?: Language;
}

// The weights the pages draw text in: each is a face of its own.
const WEIGHTS = ["400", "600", "700"];
const SAMPLE = "Bugun Today Сегодня 0123456789";

function makeFormats(languages: readonly Language[]): void {
  const someDay = new Date(2020, 9, 1);
  void Intl.DateTimeFormat().resolvedOptions().timeZone;
  for (const language of languages) {
    const tag = LOCALE_TAGS[language];
    new Intl.DateTimeFormat(tag, { weekday: "long", day: "numeric", month: "long" }).format(someDay);
    new Intl.NumberFormat(tag).format(1234.5);
    new Intl.PluralRules(tag).select(2);
  }
}

function loadFaces(font: string): void {
  if (!font || typeof OffscreenCanvas !== "function") return;
  const context = new OffscreenCanvas(4, 4).getContext("2d");
  if (!context) return;
  for (const weight of WEIGHTS) {
    context.font = `${weight} 14px ${font}`;
    context.fillText(SAMPLE, 0, 2);
  }
}

addEventListener("message", (event: MessageEvent<TextEngineWarmUp>) => {
  const language = event.data?.language;
  makeFormats(isLanguage(language) ? [language] : LANGUAGES);
  loadFaces(typeof event.data?.font === "string" ? event.data.font : "");
  postMessage("done");
});
