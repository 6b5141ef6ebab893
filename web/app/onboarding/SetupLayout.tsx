// The setup's screen around its card: the steps with their progress, the title bar, and Back
// and the step's primary button. It draws from what it is given, not from the onboarding
// store: the screen hands in its store's state, and a new home's first frame draws the welcome
// step with it before that store has started.
import "../../shared/styles/setup-screen.css";
import { useRef, useState, type ReactNode } from "react";
import { Button, IconButton } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import { openMenu } from "../../shared/kit/overlayStore";
import { ProgressBar } from "../../shared/kit/ProgressBar";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import type { Appearance } from "../../shared/settings/fields";
import type { Language } from "../../shared/texts/language";
import { ONBOARDING_STEPS, stepIndex, type OnboardingStep } from "./onboardingState";
import { CaptionButtons } from "../frame/CaptionButtons";
import { UiStore } from "../frame/uiStore";
import { dragRegionHandlers } from "../frame/windowChrome";
import { BrandMark, stepText, type StepText } from "./parts";

// What Back and the primary button show and do.
export interface StepButtons {
  canGoBack: boolean;
  canProceed: boolean;
  // Both buttons are held, the primary one spinning.
  loading: boolean;
  goBack(): void;
  proceed(): void;
}

const APPEARANCES: readonly [Appearance, "appearance" | "sun" | "moon"][] = [
  ["system", "appearance"],
  ["light", "sun"],
  ["dark", "moon"],
];

function StepList({ current, t }: { current: OnboardingStep; t: StepText }) {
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

function Footer({ step, buttons }: { step: OnboardingStep; buttons: StepButtons }) {
  const t = useTranslate();
  const { loading } = buttons;
  const label = step === "welcome" ? "button.start" : step === "complete" ? "button.finish" : "button.next";
  return (
    <footer className="onb-nav">
      <Button icon="chevronLeft" disabled={!buttons.canGoBack || loading} onClick={() => buttons.goBack()}>
        {t("button.back")}
      </Button>
      <Button
        variant="prominent"
        size="large"
        icon={step === "welcome" ? "sparkle" : "forward"}
        loading={loading}
        disabled={!buttons.canProceed || loading}
        onClick={() => buttons.proceed()}
      >
        {t(label)}
      </Button>
    </footer>
  );
}

// A card slides in when the step changes, not with the screen itself: the window shows the
// screen's first card drawn, and the welcome card drawn before the store is taken over in place.
function useStepChanged(step: OnboardingStep): boolean {
  const [first] = useState(step);
  const [changed, setChanged] = useState(false);
  if (!changed && step !== first) setChanged(true);
  return changed || step !== first;
}

export function SetupLayout({
  step,
  language,
  buttons,
  children,
}: {
  step: OnboardingStep;
  // The setup's own, which its steps are drawn in.
  language: Language;
  buttons: StepButtons;
  children: ReactNode;
}) {
  const focused = UiStore((state) => state.windowFocused);
  const entering = useStepChanged(step);
  const t = stepText(language);
  return (
    <div className={focused ? "app onboarding" : "app onboarding inactive"}>
      <aside className="sidebar onb-sidebar">
        <div className="sidebar-top" {...dragRegionHandlers()}>
          <BrandMark size={32} />
          <span className="brand-name">Qorvex IO</span>
        </div>
        <StepList current={step} t={t} />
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
            <section className={entering ? "onb-card entering" : "onb-card"} key={step}>
              {children}
            </section>
          </div>
        </div>
        <Footer step={step} buttons={buttons} />
      </main>
    </div>
  );
}
