// The focus section and the focus timer, which the start sequence loads and then restores (a
// session that ran at the last stop comes back paused). The page is not part of the program yet.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { FocusTimer } from "./focusTimer";

export const focusFeature: FeatureRegistration = {
  name: "focus",
  services: {
    focusTimer: {
      store: FocusTimer,
      init: () => FocusTimer.init(),
      configure: () => FocusTimer.configure(),
    },
  },
  pages: { focus: null },
};
