// The sleep schedule on the habits page: on or off, bed and wake times, and a send to the
// device whose answer is shown only while the schedule is still the one that was sent.
import { useEffect, useState } from "react";
import { useTranslate } from "../../shared/settings/settingsStore";
import { IconButton } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import { Toggle } from "../../shared/kit/Toggle";
import { TimePicker } from "../../shared/day/TimePicker";
import { HabitStore } from "./habitStore";
import { sleepWindow } from "./sleepSchedule";

export interface SleepSync {
  syncSleepSchedule(schedule: { enabled: boolean; sleepMinute: number; wakeMinute: number }): Promise<boolean>;
}

export function SleepSection({ device }: { device: SleepSync }) {
  const t = useTranslate();
  const stored = HabitStore((state) => state.sleepSchedule);
  const [syncing, setSyncing] = useState(false);
  const [note, setNote] = useState<"habits.sleepSent" | "habits.sleepFailed" | null>(null);
  // The times the device and the reminders use; the switch shows what the person chose.
  const schedule = { ...sleepWindow(stored), enabled: stored.enabled };
  const equal = schedule.sleepMinute === schedule.wakeMinute;

  // Any change of the schedule makes an earlier answer stale.
  useEffect(() => setNote(null), [schedule.enabled, schedule.sleepMinute, schedule.wakeMinute]);

  const sync = async () => {
    const picked = sleepWindow(HabitStore.getState().sleepSchedule);
    setSyncing(true);
    let ok = false;
    try {
      ok = await device.syncSleepSchedule(picked);
    } catch {
      ok = false;
    }
    setSyncing(false);
    const now = sleepWindow(HabitStore.getState().sleepSchedule);
    const same = now.enabled === picked.enabled && now.sleepMinute === picked.sleepMinute && now.wakeMinute === picked.wakeMinute;
    if (same) setNote(ok ? "habits.sleepSent" : "habits.sleepFailed");
  };

  return (
    <section className="habit-section">
      <div className="habit-top">
        <span className="habit-icon plain">
          <Icon name="moon" size={20} />
        </span>
        <div className="habit-name">
          <strong style={{ fontSize: 15 }}>{t("habits.sleep")}</strong>
          <span className="muted">{t("habits.sleepHint")}</span>
        </div>
        <Toggle checked={schedule.enabled} label={t("habits.sleep")} onChange={(on) => HabitStore.setSleepEnabled(on)} />
      </div>
      <div className="sleep-times">
        <span>{t("habits.bed")}</span>
        <TimePicker
          minute={schedule.sleepMinute}
          label={t("habits.bed")}
          disabled={!schedule.enabled}
          onChange={(minute) => HabitStore.setSleepMinute(minute)}
        />
        <span>{t("habits.wake")}</span>
        <TimePicker
          minute={schedule.wakeMinute}
          label={t("habits.wake")}
          disabled={!schedule.enabled}
          onChange={(minute) => HabitStore.setWakeMinute(minute)}
        />
        <IconButton quiet small icon="sync" label={t("habits.sleepSync")} disabled={syncing || equal} onClick={() => void sync()} />
      </div>
      {equal ? <p className="danger-text">{t("habits.sleepInvalid")}</p> : note ? <p className="muted">{t(note)}</p> : null}
    </section>
  );
}
