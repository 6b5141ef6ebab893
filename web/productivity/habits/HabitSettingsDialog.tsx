// The reminder settings of one habit: reminders on or off, the daily target and the interval.
import { useState, type FormEvent, type KeyboardEvent } from "react";
import { useTranslate } from "../../shared/settings/settingsStore";
import { Button } from "../../shared/kit/Button";
import { Dialog } from "../../shared/kit/Dialog";
import { Select } from "../../shared/kit/Select";
import { Stepper } from "../../shared/kit/Stepper";
import { Toggle } from "../../shared/kit/Toggle";
import { HabitBadge } from "./HabitRow";
import { HabitStore } from "./habitStore";
import { intervalOptions } from "./habitStatus";
import { DAILY_TARGET, type HabitConfiguration } from "./habits";

export function HabitSettingsDialog({ configuration, onClose }: { configuration: HabitConfiguration; onClose(): void }) {
  const t = useTranslate();
  const [enabled, setEnabled] = useState(configuration.enabled);
  const [target, setTarget] = useState(configuration.dailyTarget);
  const [interval, setIntervalMinutes] = useState(configuration.reminderIntervalMinutes);
  const formId = `habit-settings-${configuration.id}`;

  const save = (event?: FormEvent) => {
    event?.preventDefault();
    HabitStore.updateConfiguration(configuration.id, enabled, target, interval);
    onClose();
  };

  // Enter anywhere in the form saves, on the switch and the stepper too.
  const onKeyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    save(event);
  };

  return (
    <Dialog
      open
      onClose={onClose}
      width={520}
      title={
        <span className="habit-dialog-title">
          <HabitBadge configuration={{ ...configuration, enabled: true }} />
          {t(`habit.${configuration.id}`)}
        </span>
      }
      closeLabel={t("habits.cancel")}
      footer={
        <>
          <span className="spacer" />
          <Button onClick={onClose}>{t("habits.cancel")}</Button>
          <Button variant="prominent" type="submit" form={formId} data-autofocus>
            {t("habits.save")}
          </Button>
        </>
      }
    >
      <form id={formId} className="habit-settings" onSubmit={save} onKeyDown={onKeyDown}>
        <div className="habit-setting">
          <span>{t("habits.reminders")}</span>
          <Toggle checked={enabled} onChange={setEnabled} label={t("habits.reminders")} />
        </div>
        <div className="habit-setting">
          <span>{t("habits.target")}</span>
          <Stepper min={DAILY_TARGET.min} max={DAILY_TARGET.max} label={t("habits.target")} value={target} onChange={setTarget} />
        </div>
        <div className="habit-setting">
          <span>{t("habits.interval")}</span>
          <Select
            width={200}
            label={t("habits.interval")}
            disabled={!enabled}
            value={interval}
            options={intervalOptions(configuration.reminderIntervalMinutes).map((minutes) => ({
              value: minutes,
              label: t("habits.everyMinutes", minutes),
            }))}
            onChange={setIntervalMinutes}
          />
        </div>
        <p className="muted habit-hint">{t("habits.scheduleHint")}</p>
      </form>
    </Dialog>
  );
}
