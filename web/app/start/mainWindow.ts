// The main window's start services: the frame's, the settings and the notifier every window
// shares, and those of the registered features. Loaded only by the main window, so the
// quick-note window never pulls the main window's code in.
import "../../shared/styles/main-window.css";
import { featureStartServices, linkFeatures } from "../features";
import { linkFeatureStores } from "./featureLinks";
import { frameStartServices } from "../frame/frameStart";
import { Notifier } from "../../shared/notifier/notifier";
import { SettingsStore } from "../../shared/settings/settingsStore";
import type { StartServices } from "../../shared/feature/startServices";
import { addIcons } from "../../shared/kit/iconSet";
import { FIRST_SCREEN_ICONS } from "../frame/firstScreenIcons";

export function mainWindowServices(): StartServices {
  addIcons(FIRST_SCREEN_ICONS);
  linkFeatures();
  linkFeatureStores();
  return {
    ...frameStartServices(),
    settings: { store: SettingsStore, init: () => SettingsStore.init() },
    notifier: Notifier,
    ...featureStartServices(),
  };
}
