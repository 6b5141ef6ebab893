// A new home's first screen: the setup's welcome step, drawn from the onboarding document
// before the rest of the window's code and the setup's store have arrived, as a set-up home's
// frame is drawn before them. The setup's screen takes its place, drawn the same, once its
// store has started. Start pressed meanwhile is kept for that screen; nothing else on the step
// acts on the setup (the appearance and the window's buttons act on what has started).
import type { KvDocumentClient } from "../../core/documents";
import type { ComponentLoader } from "../../shared/feature/screens";
import { createStore } from "../../shared/kit/store";
import type { Language } from "../../shared/texts/language";
import { loadTexts as loadLanguageTexts } from "../../shared/texts/textTable";
import { preloadComponent } from "../frame/lazyComponent";
import { loadOnboardingState, openingOf } from "./onboardingState";

interface SetupIntroState {
  // The setup's language while the step is drawn before the store; null when it is not.
  language: Language | null;
  startAsked: boolean;
}

export const SetupIntroStore = createStore<SetupIntroState>(() => ({ language: null, startAsked: false }));

// The step's code, asked for by the first loads as soon as the documents say that the setup
// opens on it.
export const loadSetupIntro: ComponentLoader<object> = () => import("./SetupIntroScreen");

// Whether the root draws the welcome step before the setup's store: only when the setup opens
// on it, once its code and the texts of the setup's language are there. A setup not begun is
// in the settings' `language`.
export async function showSetupIntro(
  documents: Pick<KvDocumentClient, "load">,
  language: Language,
  loadTexts: (language: Language) => Promise<void> = loadLanguageTexts,
): Promise<boolean> {
  const state = loadOnboardingState(documents, language, 0);
  if (openingOf(state) !== "welcome") return false;
  const texts = loadTexts(state.selectedLanguage).then(
    () => true,
    () => false,
  );
  // Loaded first, and then handed to the root's loader, which draws it at once.
  const code = loadSetupIntro()
    .then(() => preloadComponent(loadSetupIntro))
    .then(
      () => true,
      () => false,
    );
  const [loaded, worded] = await Promise.all([code, texts]);
  if (!loaded || !worded) return false;
  SetupIntroStore.setState({ language: state.selectedLanguage });
  return true;
}

export function askStart(): void {
  SetupIntroStore.setState({ startAsked: true });
}

// Whether Start was pressed on the step drawn before the store; the setup's screen asks once,
// as it takes the step's place.
export function takeStartAsked(): boolean {
  const { startAsked } = SetupIntroStore.getState();
  SetupIntroStore.setState({ language: null, startAsked: false });
  return startAsked;
}
