// What the main window draws its first frame with: the frame's root, the settings, the pages
// held and shown, whether the setup is complete, and on a new home the setup's welcome step.
// Its code is all the page compiles before that frame; the features' stores and services come
// after it (`mainWindowServices`).
import "../../shared/styles/main-window.css";
import { documents } from "../../core/documents";
import { linkFrame } from "../../shared/feature/frameLinks";
import type { StartServices } from "../../shared/feature/startServices";
import { addIcons } from "../../shared/kit/iconSet";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { setupComplete } from "../onboarding/onboardingState";
import { showSetupIntro } from "../onboarding/setupIntro";
import { AppRoot } from "../frame/AppRoot";
import { FIRST_SCREEN_ICONS } from "../frame/firstScreenIcons";
import { Navigator } from "../frame/navigator";
import { holdPages, showPages } from "../frame/uiStore";

export function firstFrameServices(): StartServices {
  addIcons(FIRST_SCREEN_ICONS);
  linkFrame({ navigation: Navigator });
  return {
    root: AppRoot,
    settings: { store: SettingsStore, init: () => SettingsStore.init() },
    pages: { hold: () => holdPages(), show: () => showPages() },
    setupComplete: () => setupComplete(documents),
    setupIntro: () => showSetupIntro(documents, SettingsStore.getState().language),
    preloadSetupScreen: () => import("../onboarding/OnboardingScreen"),
  };
}
