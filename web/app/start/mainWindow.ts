// The main window's services that its first frame does not draw with: those of the registered
// features and the frame's actions and background services. Loaded only by the main window,
// so the quick-note window never pulls the main window's code in, and on a set-up home only
// once the frame is shown.
import "../../shared/styles/main-window-pages.css";
import { featureStartServices, FRAME_REGISTRY, linkFeatures } from "../features";
import { linkFeatureStores } from "./featureLinks";
import { frameStartServices } from "../frame/frameStart";
import { showRegistry } from "../frame/registry";
import { Notifier } from "../../shared/notifier/notifier";
import type { StartServices } from "../../shared/feature/startServices";

export function mainWindowServices(): StartServices {
  linkFeatureStores();
  return {
    ...frameStartServices(),
    notifier: Notifier,
    ...featureStartServices(),
    linkFrame: () => {
      linkFeatures();
      showRegistry(FRAME_REGISTRY);
    },
  };
}
