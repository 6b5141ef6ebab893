// Texts of the step cards follow the language chosen in the setup.
import { OnboardingStore } from "./onboardingStore";
import { stepText, type StepText } from "./parts";

export function useStepText(): StepText {
  return stepText(OnboardingStore((state) => state.selectedLanguage));
}
