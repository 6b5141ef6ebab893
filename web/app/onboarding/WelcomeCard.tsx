// The welcome card, drawn from the setup's language alone: the setup's screen draws it with its
// store, and a new home's first frame before that store has started.
import { Icon } from "../../shared/kit/Icon";
import type { Language } from "../../shared/texts/language";
import { IdleAnimation } from "./IdleAnimation";
import { StepHeader, stepText } from "./parts";

const displayCheck = { uz: "Displayni tekshirish", en: "Display check", ru: "Проверка дисплея" } as const;

export function WelcomeCard({ language, still = false }: { language: Language; still?: boolean }) {
  const t = stepText(language);
  return (
    <>
      <div className="onb-hero">
        <IdleAnimation radius={20} still={still} />
      </div>
      <StepHeader icon="sparkle" title={t("onboarding.welcome.title")} subtitle={t("onboarding.welcome.subtitle")} />
      <div className="onb-features">
        <span>
          <Icon name="timer" size={18} />
          {t("onboarding.welcome.minute")}
        </span>
        <span>
          <Icon name="display" size={18} />
          {displayCheck[language]}
        </span>
      </div>
    </>
  );
}
