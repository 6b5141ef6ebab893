// The focus section and the focus timer, which the start sequence loads and then restores (a
// session that ran at the last stop comes back paused); the timer's lines go to the device, and
// the frame's links tell the features below it (the device hub) whether a session is under way.
import type { FeatureRegistration } from "../../shared/feature/registration";
import type { FocusTask } from "../../shared/feature/focusLinks";
import { mapStore } from "../../shared/feature/startServices";
import { selectSessionUnderWay } from "./focusState";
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
  pages: { focus: () => import("./FocusPage") },
  links: {
    focus: {
      startFromTaskNavigation: (task) => void FocusTimer.startFromTaskNavigation((task as FocusTask | null) ?? null),
      session: mapStore(FocusTimer, (state) => ({ underWay: selectSessionUnderWay(state) })),
    },
  },
};
