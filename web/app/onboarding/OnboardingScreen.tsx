// What the main window shows until the first-run setup is complete: the steps with their
// progress, one card for the current step, and Back and the step's primary button.
import { useRef, type ComponentType } from "react";
import { Button, IconButton } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import { openMenu } from "../../shared/kit/overlayStore";
import { ProgressBar } from "../../shared/kit/ProgressBar";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import type { Appearance } from "../../shared/settings/fields";
import { DeviceCommands } from "../../device/deviceCommands";
import { deviceSession } from "../../device/deviceSession";
import { isConnected } from "../../device/deviceStore";
import { canGoBack, canProceed, OnboardingStore } from "./onboardingStore";
import { ONBOARDING_STEPS, stepIndex, type OnboardingStep } from "./onboardingState";
import { CaptionButtons } from "../frame/CaptionButtons";
import { UiStore } from "../frame/uiStore";
import { dragRegionHandlers } from "../frame/windowChrome";
import { ConnectStep, TestStep } from "./deviceSteps";
import { HabitsStep, SummaryStep } from "./habitSteps";
import { LanguageStep, NameStep, WelcomeStep } from "./introSteps";
import { BrandMark, useStepText } from "./parts";

const CARDS: Record<OnboardingStep, ComponentType> = {
  welcome: WelcomeStep,
  userName: NameStep,
  language: LanguageStep,
  connectDevice: ConnectStep,
  testDevice: TestStep,
  habits: HabitsStep,
  complete: SummaryStep,
};

const APPEARANCES: readonly [Appearance, "appearance" | "sun" | "moon"][] = [
  ["system", "appearance"],
  ["light", "sun"],
  ["dark", "moon"],
];

function StepList({ current }: { current: OnboardingStep }) {
  const t = useStepText();
  const at = stepIndex(current);
  return (
    <>
      <ol className="onb-steps">
        {ONBOARDING_STEPS.map((step, index) => (
          <li
            key={step}
            className={step === current ? "onb-step current" : "onb-step"}
            aria-current={step === current ? "step" : undefined}
          >
            <span className="onb-step-marker">
              {index < at ? <Icon name="checkmark" size={14} className="done" /> : index + 1}
            </span>
            {t(`setup.${step}`)}
          </li>
        ))}
      </ol>
      <ProgressBar className="onb-progress" tone="success" value={(at + 1) / ONBOARDING_STEPS.length} />
    </>
  );
}

function AppearanceButton() {
  const t = useTranslate();
  const dark = SettingsStore((state) => state.dark);
  const appearance = SettingsStore((state) => state.appearance);
  const anchor = useRef<HTMLButtonElement>(null);
  const open = () => {
    if (!anchor.current) return;
    openMenu(
      anchor.current,
      APPEARANCES.map(([value, icon]) => ({
        label: t(`settings.appearance.${value}`),
        icon,
        checked: value === appearance,
        onSelect: () => SettingsStore.setAppearance(value),
      })),
    );
  };
  return (
    <IconButton ref={anchor} small icon={dark ? "moon" : "sun"} label={t("settings.section.appearance")} onClick={open} />
  );
}

function finish(): void {
  if (isConnected(deviceSession.store.getState().snapshot)) void deviceSession.sendAsync(DeviceCommands.happy);
  OnboardingStore.complete();
}

function Footer({ step }: { step: OnboardingStep }) {
  const t = useTranslate();
  const loading = OnboardingStore((state) => state.isLoading);
  const back = OnboardingStore(canGoBack);
  const next = OnboardingStore(canProceed);
  const label = step === "welcome" ? "button.start" : step === "complete" ? "button.finish" : "button.next";
  return (
    <footer className="onb-nav">
      <Button icon="chevronLeft" disabled={!back || loading} onClick={() => OnboardingStore.goBack()}>
        {t("button.back")}
      </Button>
      <Button
        variant="prominent"
        size="large"
        icon={step === "welcome" ? "sparkle" : "forward"}
        loading={loading}
        disabled={!next || loading}
        onClick={() => (step === "complete" ? finish() : void OnboardingStore.goNext())}
      >
        {t(label)}
      </Button>
    </footer>
  );
}

export default function OnboardingScreen() {
  const step = OnboardingStore((state) => state.state.currentStep);
  const focused = UiStore((state) => state.windowFocused);
  const t = useStepText();
  const Card = CARDS[step];
  return (
    <div className={focused ? "app onboarding" : "app onboarding inactive"}>
      <aside className="sidebar onb-sidebar">
        <div className="sidebar-top" {...dragRegionHandlers()}>
          <BrandMark size={32} />
          <span className="brand-name">Qorvex IO</span>
        </div>
        <StepList current={step} />
      </aside>
      <main className="content">
        <header className="topbar">
          <div className="drag-region onb-title" {...dragRegionHandlers()}>
            {t("setup.title")}
          </div>
          <AppearanceButton />
          <CaptionButtons />
        </header>
        <div className="view onb-view">
          <div className="onb-scroll">
            <section className="onb-card" key={step}>
              <Card />
            </section>
          </div>
        </div>
        <Footer step={step} />
      </main>
    </div>
  );
}
