// The first-run setup in the main window: the start sequence reads its document and gates
// the device and the loops on it; the frame reads whether it is complete, and shows its
// screen, drawn with the frame's window chrome, until it is.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { mapStore } from "../../shared/feature/startServices";
import { OnboardingStore } from "./onboardingStore";

const progress = mapStore(OnboardingStore, ({ state }) => state);

export const onboardingFeature: FeatureRegistration = {
  name: "onboarding",
  services: {
    onboarding: { store: progress, init: () => OnboardingStore.init(), complete: () => OnboardingStore.complete() },
  },
  screens: { onboarding: () => import("./OnboardingScreen") },
  links: { onboarding: { state: progress } },
};
