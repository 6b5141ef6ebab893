// What the main window asks for before its start's code has arrived. The documents load while
// the first frame's code is fetched and compiled: the first call also opens the channel to the
// program, so both waits overlap. The texts of the language the program says the settings name
// are asked for at once, beside them; when it names none, those of the system's language, which
// the settings then fall back to (they name one only once the person has chosen another than
// the system's: a new home names none, nor does a home whose person kept it); once the
// documents answer, those of the language they name (the same load when both agree, which the
// start then waits for), and on a home whose setup resumes at a later step than its welcome the
// rest of the window's code, as its screen needs the setup's store before it draws (a new home
// draws its welcome step before that rest, and a set-up home its frame). The journal is read
// once the frame is drawn, and the sources' own files once the window is up, as the journal
// holds their texts.
import { documents as mainDocuments, type KvDocumentClient } from "../../core/documents";
import { JOURNAL_SOURCES, MOMENTS_HISTORY_DOCUMENT } from "../../productivity/journal/journalKeys";
import { readSetting } from "../../shared/settings/fields";
import { detectLanguage, programLanguage, type Language } from "../../shared/texts/language";
import { loadTexts as loadLanguageTexts } from "../../shared/texts/textTable";
import { setupOpening } from "../onboarding/onboardingState";

export interface FirstLoads {
  documents: Pick<KvDocumentClient, "begin" | "load">;
  loadTexts(language: Language): Promise<void>;
  // The language the program named, if any.
  named: Language | undefined;
  systemLanguage(): Language;
}

export function beginFirstLoads(
  loadRest: () => Promise<unknown>,
  loads: FirstLoads = {
    documents: mainDocuments,
    loadTexts: loadLanguageTexts,
    named: programLanguage(),
    systemLanguage: () => detectLanguage(),
  },
): void {
  const { documents, loadTexts } = loads;
  // A failed load is asked for again by the start, which waits for it.
  loadTexts(loads.named ?? loads.systemLanguage()).catch(() => undefined);
  void documents.begin(JOURNAL_SOURCES, [MOMENTS_HISTORY_DOCUMENT]).then(() => {
    loadTexts(readSetting(documents, "language", loads.systemLanguage())).catch(() => undefined);
    if (setupOpening(documents) === "resumed") void loadRest().catch(() => undefined);
  });
}
