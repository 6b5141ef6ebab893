// The focus section and the focus timer, which the start sequence loads and then restores (a
// session that ran at the last stop comes back paused); the timer's lines go to the device.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { FocusTimer, type FocusTask } from "./focusTimer";

export const focusFeature: FeatureRegistration = {
  name: "focus",
  services: {
    focusTimer: {
      store: FocusTimer,
      init: () => FocusTimer.init(),
      configure: () => FocusTimer.configure(),
    },
  },
  pages: { focus: () => import("./FocusPage") },
  links: {
    focus: { startFromTaskNavigation: (task) => void FocusTimer.startFromTaskNavigation((task as FocusTask | null) ?? null) },
  },
};
