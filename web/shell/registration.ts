// The first-run setup in the main window: the start sequence reads its document and gates
// the device and the loops on it; the frame reads whether it is complete.
import type { FeatureRegistration } from "../shared/feature/registration";
import { mapStore } from "../shared/feature/startServices";
import { OnboardingStore } from "./onboarding/onboardingStore";

const progress = mapStore(OnboardingStore, ({ state }) => state);

export const onboardingFeature: FeatureRegistration = {
  name: "onboarding",
  services: {
    onboarding: { store: progress, init: () => OnboardingStore.init(), complete: () => OnboardingStore.complete() },
  },
  links: { onboarding: { state: progress } },
};
