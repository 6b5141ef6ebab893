// The focus guard: the start sequence loads its preferences, onboarding starts and stops its
// loop, and the frame tells it when the computer woke.
import type { FeatureRegistration } from "../shared/feature/registration";
import { GuardStore } from "./guardStore";

export const guardFeature: FeatureRegistration = {
  name: "guard",
  services: {
    guard: { init: () => GuardStore.init(), start: () => GuardStore.start(), stop: () => GuardStore.stop() },
  },
  links: { guard: { invalidate: () => GuardStore.invalidate() } },
};
