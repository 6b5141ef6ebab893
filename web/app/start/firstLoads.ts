// What the main window asks for before its start's code has arrived. The documents load while
// the first frame's code is fetched and compiled: the first call also opens the channel to the
// program, so both waits overlap. The texts of the language the program says the settings name
// are asked for at once, beside them, and when it names none (a new home, whose settings name
// none either) those of the system's language, which the settings then fall back to; once the
// documents answer, those of the language they name (the same load when both agree, which the
// start then waits for). Then, by where the setup opens: on its welcome step (a new home) that
// step's code, drawn before the rest of the window's code; at a later step the rest, as its
// screen needs the setup's store before it draws; nothing more on a set-up home, whose frame is
// drawn before the rest. The journal is read once the frame is drawn, and the sources' own
// files once the window is up, as the journal holds their texts.
import { documents as mainDocuments, type KvDocumentClient } from "../../core/documents";
import { JOURNAL_SOURCES, MOMENTS_HISTORY_DOCUMENT } from "../../productivity/journal/journalKeys";
import { readSetting } from "../../shared/settings/fields";
import { detectLanguage, programLanguage, type Language } from "../../shared/texts/language";
import { loadTexts as loadLanguageTexts } from "../../shared/texts/textTable";
import { setupOpening } from "../onboarding/onboardingState";
import { loadSetupIntro } from "../onboarding/setupIntroCode";

export interface FirstLoads {
  documents: Pick<KvDocumentClient, "begin" | "load">;
  loadTexts(language: Language): Promise<void>;
  // The language the program named, if any.
  named: Language | undefined;
  systemLanguage(): Language;
  // The setup's welcome step's code, with its style sheets.
  loadSetupIntro(): Promise<unknown>;
}

export function beginFirstLoads(
  loadRest: () => Promise<unknown>,
  loads: FirstLoads = {
    documents: mainDocuments,
    loadTexts: loadLanguageTexts,
    named: programLanguage(),
    systemLanguage: () => detectLanguage(),
    loadSetupIntro,
  },
): void {
  const { documents, loadTexts } = loads;
  // A failed load is asked for again by the start, which waits for it.
  loadTexts(loads.named ?? loads.systemLanguage()).catch(() => undefined);
  void documents.begin(JOURNAL_SOURCES, [MOMENTS_HISTORY_DOCUMENT]).then(() => {
    loadTexts(readSetting(documents, "language", loads.systemLanguage())).catch(() => undefined);
    const opening = setupOpening(documents);
    // Asked for again by the start, which decides whether the step is drawn.
    if (opening === "welcome") loads.loadSetupIntro().catch(() => undefined);
    else if (opening === "resumed") void loadRest().catch(() => undefined);
  });
}
