// The habits card and the summary.
import type { ReactNode } from "react";
import { Icon } from "../../shared/kit/Icon";
import type { KitIconName } from "../../shared/kit/icons";
import { Select } from "../../shared/kit/Select";
import { Stepper } from "../../shared/kit/Stepper";
import { Toggle } from "../../shared/kit/Toggle";
import { TimePicker } from "../../shared/day/TimePicker";
import { LANGUAGE_NAMES } from "../../shared/texts/language";
import { formatMinuteOfDay, type HabitId } from "../../productivity/habits/habitStore";
import { OnboardingStore } from "./onboardingStore";
import { StepHeader } from "./parts";
import { useStepText } from "./stepText";

export const REMINDER_INTERVALS: readonly number[] = [15, 30, 60, 120, 180, 240, 360, 480, 720];

const HABIT_ICONS: Record<HabitId, KitIconName> = { drink_water: "drop", read_books: "book", walking: "walk" };

// A habit's or the sleep schedule's card: its title with a switch, and its controls, dimmed
// while it is off.
function HabitCard({
  icon,
  title,
  subtitle,
  on,
  onToggle,
  children,
}: {
  icon: KitIconName;
  title: string;
  subtitle: string;
  on: boolean;
  onToggle(on: boolean): void;
  children: ReactNode;
}) {
  return (
    <div className="onb-habit h-card">
      <div className="onb-habit-head">
        <Icon name={icon} size={20} />
        <div>
          <strong>{title}</strong>
          <span>{subtitle}</span>
        </div>
        <Toggle small checked={on} label={title} onChange={onToggle} />
      </div>
      <div className={on ? "onb-habit-controls" : "onb-habit-controls off"}>{children}</div>
    </div>
  );
}

export function HabitsStep() {
  const t = useStepText();
  const habits = OnboardingStore((state) => state.habitsDraft);
  const sleep = OnboardingStore((state) => state.sleepScheduleDraft);
  const intervals = REMINDER_INTERVALS.map((minutes) => ({ value: minutes, label: t("onb.minutes", minutes) }));
  return (
    <>
      <StepHeader icon="leaf" title={t("onboarding.habits.title")} subtitle={t("onboarding.habits.subtitle")} />
      <div className="onb-habits">
        {habits.map((habit) => (
          <HabitCard
            key={habit.id}
            icon={HABIT_ICONS[habit.id]}
            title={t(`habit.${habit.id}`)}
            subtitle={t(habit.enabled ? "habit.remindersOn" : "setup.disabled")}
            on={habit.enabled}
            onToggle={(enabled) => OnboardingStore.updateHabit({ ...habit, enabled })}
          >
            <label>
              {t("habit.interval")}
              <Select
                width={150}
                value={habit.reminderIntervalMinutes}
                options={intervals}
                disabled={!habit.enabled}
                label={t("habit.interval")}
                onChange={(reminderIntervalMinutes) => OnboardingStore.updateHabit({ ...habit, reminderIntervalMinutes })}
              />
            </label>
            <label>
              {t("habit.goal")}
              <Stepper
                value={habit.dailyTarget}
                min={1}
                max={24}
                disabled={!habit.enabled}
                label={t("habit.goal")}
                onChange={(dailyTarget) => OnboardingStore.updateHabit({ ...habit, dailyTarget })}
              />
            </label>
          </HabitCard>
        ))}
        <HabitCard
          icon="moon"
          title={t("habit.sleep")}
          subtitle={t("habit.sleepSubtitle")}
          on={sleep.enabled}
          onToggle={(enabled) => OnboardingStore.setSleepDraft({ ...sleep, enabled })}
        >
          <label>
            {t("habit.bedtime")}
            <TimePicker
              minute={sleep.sleepMinute}
              disabled={!sleep.enabled}
              label={t("habit.bedtime")}
              onChange={(sleepMinute) => OnboardingStore.setSleepDraft({ ...sleep, sleepMinute })}
            />
          </label>
          <label>
            {t("habit.wake")}
            <TimePicker
              minute={sleep.wakeMinute}
              disabled={!sleep.enabled}
              label={t("habit.wake")}
              onChange={(wakeMinute) => OnboardingStore.setSleepDraft({ ...sleep, wakeMinute })}
            />
          </label>
        </HabitCard>
        {sleep.enabled && sleep.sleepMinute === sleep.wakeMinute ? (
          <p className="onb-invalid">{t("habit.sleepInvalid")}</p>
        ) : null}
      </div>
    </>
  );
}

export function SummaryStep() {
  const t = useStepText();
  const current = OnboardingStore();
  const { state, habitsDraft, sleepScheduleDraft: sleep } = current;
  const enabled = habitsDraft.filter((habit) => habit.enabled).map((habit) => t(`habit.${habit.id}`));
  const rows: [KitIconName, string, string][] = [
    ["person", t("profile.fullName"), state.fullName ?? current.fullNameInput],
    ["globe", t("setup.language"), LANGUAGE_NAMES[current.selectedLanguage]],
    ["cable", "Qorvex", t(state.connectedDeviceId === null ? "setup.deviceLater" : "setup.deviceConnected")],
    ["leaf", t("setup.habits"), enabled.length > 0 ? enabled.join(", ") : t("setup.noneSelected")],
    [
      "moon",
      t("habit.sleep"),
      sleep.enabled ? `${formatMinuteOfDay(sleep.sleepMinute)} - ${formatMinuteOfDay(sleep.wakeMinute)}` : t("setup.disabled"),
    ],
  ];
  return (
    <>
      <StepHeader icon="sparkle" title={t("onboarding.complete.title")} subtitle={t("onboarding.complete.subtitle")} />
      <div className="onb-summary h-card">
        {rows.map(([icon, label, value]) => (
          <div key={icon} className="onb-summary-row">
            <Icon name={icon} size={18} />
            <span>{label}</span>
            <span className="selectable">{value || "-"}</span>
          </div>
        ))}
      </div>
    </>
  );
}
