// What the main window shows until the first-run setup is complete: the steps with their
// progress, one card for the current step, and Back and the step's primary button, all drawn
// from the onboarding store.
import { useLayoutEffect, type ComponentType } from "react";
import { DeviceCommands } from "../../device/deviceCommands";
import { deviceSession } from "../../device/deviceSession";
import { isConnected } from "../../device/deviceStore";
import { canGoBack, canProceed, OnboardingStore } from "./onboardingStore";
import type { OnboardingStep } from "./onboardingState";
import { ConnectStep, TestStep } from "./deviceSteps";
import { HabitsStep, SummaryStep } from "./habitSteps";
import { LanguageStep, NameStep, WelcomeStep } from "./introSteps";
import { SetupLayout } from "./SetupLayout";
import { takeStartAsked } from "./setupIntro";

const CARDS: Record<OnboardingStep, ComponentType> = {
  welcome: WelcomeStep,
  userName: NameStep,
  language: LanguageStep,
  connectDevice: ConnectStep,
  testDevice: TestStep,
  habits: HabitsStep,
  complete: SummaryStep,
};

function finish(): void {
  if (isConnected(deviceSession.store.getState().snapshot)) void deviceSession.sendAsync(DeviceCommands.happy);
  OnboardingStore.complete();
}

export default function OnboardingScreen() {
  const step = OnboardingStore((state) => state.state.currentStep);
  const language = OnboardingStore((state) => state.selectedLanguage);
  const loading = OnboardingStore((state) => state.isLoading);
  const back = OnboardingStore(canGoBack);
  const next = OnboardingStore(canProceed);
  // Start, pressed on the welcome step drawn before the store had started, is taken now, before
  // the screen is painted.
  useLayoutEffect(() => {
    if (takeStartAsked() && OnboardingStore.getState().state.currentStep === "welcome") void OnboardingStore.goNext();
  }, []);
  const Card = CARDS[step];
  return (
    <SetupLayout
      step={step}
      language={language}
      buttons={{
        canGoBack: back,
        canProceed: next,
        loading,
        goBack: () => OnboardingStore.goBack(),
        proceed: () => (step === "complete" ? finish() : void OnboardingStore.goNext()),
      }}
    >
      <Card />
    </SetupLayout>
  );
}
