// Entry script of both windows: the window's label picks the view.
import "./shared/styles/base.css";
import { windowLabel } from "./core/bridge";
import { documents } from "./core/documents";
import { setupComplete } from "./app/onboarding/onboardingState";
import type { StartServices } from "./shared/feature/startServices";
import { JOURNAL_SOURCES, MOMENTS_HISTORY_DOCUMENT } from "./productivity/journal/journalKeys";
import { readSetting } from "./shared/settings/fields";
import { markPlatform } from "./shared/styles/platform";
import { detectLanguage } from "./shared/texts/language";
import { loadTexts } from "./shared/texts/textTable";
import { warmUpTextEngine } from "./shared/texts/textEngineWarmUp";

async function boot(): Promise<void> {
  performance.mark("qorvex:boot");
  warmUpTextEngine();
  if (windowLabel() === "quicknote") {
    // Never the main window's start sequence: this window owns no data.
    const element = document.getElementById("root");
    if (element) await (await import("./app/quicknote/QuickNoteWindow")).mount(element);
    return;
  }
  // The documents load while the main window's first frame's code is fetched and compiled:
  // the first call also opens the channel to the program, so both waits overlap. The journal
  // is read once the frame is drawn, and the sources' own files once the window is up, as the
  // journal holds their texts. The rest of the main window's code comes after the frame is
  // shown on a set-up home; a new home's setup screen needs it before it draws, so there it is
  // asked for as soon as the documents say so, beside the first frame's. The texts of the
  // settings' language are asked for then too; the start waits for that same load (and asks
  // again if it failed).
  let rest: Promise<StartServices> | undefined;
  const loadRest = () => (rest ??= import("./app/start/mainWindow").then((module) => module.mainWindowServices()));
  void documents.begin(JOURNAL_SOURCES, [MOMENTS_HISTORY_DOCUMENT]).then(() => {
    loadTexts(readSetting(documents, "language", detectLanguage())).catch(() => undefined);
    if (!setupComplete(documents)) void loadRest().catch(() => undefined);
  });
  const [{ start }, { firstFrameServices }] = await Promise.all([
    import("./app/start/start"),
    import("./app/start/firstFrame"),
  ]);
  await start(firstFrameServices(), loadRest);
}

markPlatform();
void boot();
