// The first three cards: welcome, the owner's name and the language.
import { useEffect, useRef } from "react";
import { LANGUAGE_NAMES, LANGUAGES } from "../../shared/texts/language";
import { useTranslate } from "../../shared/settings/settingsStore";
import { maxCodePoints } from "../../shared/fullName";
import { OnboardingStore } from "./onboardingStore";
import { WelcomeCard } from "./WelcomeCard";
import { StepHeader, StepNotice } from "./parts";
import { useStepText } from "./stepText";

export function WelcomeStep() {
  return <WelcomeCard language={OnboardingStore((state) => state.selectedLanguage)} />;
}

export function NameStep() {
  const t = useStepText();
  const input = useRef<HTMLInputElement>(null);
  const value = OnboardingStore((state) => state.fullNameInput);
  const error = OnboardingStore((state) => state.errorMessage);
  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), 60);
    return () => clearTimeout(timer);
  }, []);
  return (
    <>
      <StepHeader icon="person" title={t("onboarding.name.title")} subtitle={t("onboarding.name.subtitle")} />
      <input
        ref={input}
        className="onb-input"
        value={value}
        placeholder={t("profile.fullName")}
        maxLength={maxCodePoints}
        autoComplete="name"
        onChange={(event) => OnboardingStore.setFullNameInput(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") void OnboardingStore.goNext();
        }}
      />
      {error ? (
        <StepNotice tone="warning" icon="warning">
          {error}
        </StepNotice>
      ) : null}
    </>
  );
}

// Shown in the program's current language: choosing one switches both.
export function LanguageStep() {
  const t = useTranslate();
  const selected = OnboardingStore((state) => state.selectedLanguage);
  return (
    <>
      <StepHeader icon="globe" title={t("onboarding.language.title")} subtitle={t("onboarding.language.subtitle")} />
      <div className="onb-languages h-card" role="radiogroup">
        {LANGUAGES.map((language) => (
          <button
            key={language}
            type="button"
            role="radio"
            aria-checked={language === selected}
            className={language === selected ? "selected" : undefined}
            onClick={() => OnboardingStore.updateLanguage(language)}
          >
            <span className="onb-radio" />
            {LANGUAGE_NAMES[language]}
          </button>
        ))}
      </div>
    </>
  );
}
