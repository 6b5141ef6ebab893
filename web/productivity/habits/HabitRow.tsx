// One habit on the habits page: check-in and undo, today's progress, and its reminder status.
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { Button, IconButton } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import type { KitIconName } from "../../shared/kit/icons";
import { ProgressBar } from "../../shared/kit/ProgressBar";
import type { Instant } from "../../shared/day/calendarMath";
import type { HabitDeliveryState } from "./habitDelivery";
import { countOf, HabitStore } from "./habitStore";
import { canTest, reminderStatus } from "./habitStatus";
import type { HabitConfiguration, HabitId } from "./habits";

const HABIT_ICONS: Record<HabitId, KitIconName> = { drink_water: "drop", read_books: "book", walking: "walk" };

export function HabitBadge({ configuration, plain = false }: { configuration: HabitConfiguration; plain?: boolean }) {
  return (
    <span className={configuration.enabled && !plain ? "habit-icon on" : "habit-icon"}>
      <Icon name={HABIT_ICONS[configuration.id]} size={20} />
    </span>
  );
}

export interface HabitRowProps {
  configuration: HabitConfiguration;
  delivery: HabitDeliveryState;
  now: Instant;
  onSettings(): void;
  onTest(): void;
  testAvailable: boolean;
}

export function HabitRow({ configuration, delivery, now, onSettings, onTest, testAvailable }: HabitRowProps) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const count = HabitStore((state) => countOf(state.state, configuration.id));
  const nextReminder = HabitStore(() => HabitStore.nextReminderDate(configuration.id, now));
  const target = configuration.dailyTarget;
  const met = count >= target;
  const name = t(`habit.${configuration.id}`);
  const feedback = delivery.feedback[configuration.id];
  const status = reminderStatus({ configuration, nextReminder, delivery, now, language }, t);

  return (
    <div className="habit-row">
      <div className="habit-top">
        <HabitBadge configuration={configuration} />
        <div className="habit-name">
          <strong>{name}</strong>
          <span className="muted">
            {configuration.enabled ? t("habits.everyMinutes", configuration.reminderIntervalMinutes) : t("habits.off")}
          </span>
        </div>
        <IconButton quiet small icon="undo" label={t("habits.undo")} disabled={count === 0} onClick={() => HabitStore.undo(configuration.id)} />
        <Button
          icon={met ? "checkCircleFilled" : "checkmark"}
          disabled={met}
          aria-label={`${name}: ${t("habits.complete")}`}
          onClick={() => HabitStore.complete(configuration.id)}
        >
          {t("habits.complete")}
        </Button>
        <IconButton quiet small icon="sliders" label={t("habits.settings")} onClick={onSettings} />
      </div>
      <div className="habit-progress">
        <div className="habit-progress-line">
          <span className={met ? "met" : undefined}>{t(met ? "habits.goalMet" : "habits.today")}</span>
          <strong className="tabular">
            {count} / {target}
          </strong>
        </div>
        <ProgressBar value={Math.min(1, count / Math.max(1, target))} tone={met ? "success" : undefined} />
      </div>
      <div className="status">
        <Icon name="bell" size={13} />
        <span>{status}</span>
        <IconButton
          quiet
          small
          icon="send"
          label={t("habits.test")}
          disabled={!testAvailable || !canTest(configuration, delivery)}
          onClick={onTest}
        />
      </div>
      {feedback ? <p className="feedback">{t(`habits.${feedback}`)}</p> : null}
    </div>
  );
}
