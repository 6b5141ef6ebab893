// The setup's welcome step's code, on its own so that the main window's first loads can ask for
// it (as soon as the documents say that the setup opens on it) without taking in the step's
// store and the root's loading helpers, which come with the first frame.
import type { ComponentLoader } from "../../shared/feature/screens";

export const loadSetupIntro: ComponentLoader<object> = () => import("./SetupIntroScreen");
