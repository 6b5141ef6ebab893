// The device and the loops that act on it start with onboarding: the link connects once
// the user reached the device steps, the focus guard and the habit reminders only once
// onboarding is complete.
import type { OnboardingView, StartServices } from "../../shared/feature/startServices";

export const autoConnectSteps: readonly string[] = ["connectDevice", "testDevice", "habits", "complete"];

export function applyDeviceGate(services: StartServices, { onboardingCompleted, currentStep }: OnboardingView): void {
  const { device, guard, habitReminders } = services;
  if (onboardingCompleted || autoConnectSteps.includes(currentStep)) device?.startAutoConnection();
  else device?.stopAutoConnection();
  if (onboardingCompleted) {
    habitReminders?.start();
    guard?.start();
  } else {
    // Reminders that already run go on; the guard would act on a session nobody set up.
    guard?.stop();
  }
}

export function wireDeviceGate(services: StartServices): void {
  const { onboarding } = services;
  // Without an onboarding feature there is nothing to finish first, as for the shortcuts.
  if (!onboarding) {
    applyDeviceGate(services, { onboardingCompleted: true, currentStep: "complete" });
    return;
  }
  applyDeviceGate(services, onboarding.store.getState());
  onboarding.store.subscribe((state, previous) => {
    if (state.onboardingCompleted !== previous.onboardingCompleted || state.currentStep !== previous.currentStep) {
      applyDeviceGate(services, state);
    }
  });
}
