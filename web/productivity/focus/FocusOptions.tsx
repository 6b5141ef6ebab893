// The focus page's options: the session length, the daily goal and the completion chime.
import { useTranslate } from "../../shared/settings/settingsStore";
import { Divider } from "../../shared/kit/Divider";
import { Stepper } from "../../shared/kit/Stepper";
import { Toggle } from "../../shared/kit/Toggle";
import { selectActive } from "./focusState";
import { FocusTimer } from "./focusTimer";

export function FocusOptions({ taskPicked }: { taskPicked: boolean }) {
  const t = useTranslate();
  const minutes = FocusTimer((state) => Math.round(state.duration / 60));
  const goal = FocusTimer((state) => state.dailyGoal);
  const sound = FocusTimer((state) => state.completionSoundEnabled);
  const active = FocusTimer(selectActive);
  const kind = FocusTimer((state) => state.selectedKind);
  const durationLocked = active || (taskPicked && kind === "focus");
  return (
    <div className="focus-options">
      <h3>{t("focus.options")}</h3>
      <div className="focus-option">
        <div className="focus-option-text">
          <span>{t("focus.durationMinutes")}</span>
          <span className="muted">
            {t("focus.duration")} · {minutes}
          </span>
        </div>
        <Stepper
          min={1}
          max={240}
          label={t("focus.duration")}
          value={minutes}
          disabled={durationLocked}
          onChange={(value) => FocusTimer.setDuration(value * 60)}
        />
      </div>
      <Divider />
      <div className="focus-option">
        <div className="focus-option-text">
          <span>{t("focus.goalShort")}</span>
          <span className="muted">
            {t("habit.goal")} · {goal}
          </span>
        </div>
        <Stepper min={1} max={24} label={t("habit.goal")} value={goal} onChange={(value) => FocusTimer.setDailyGoal(value)} />
      </div>
      <div className="focus-option">
        <span>{t("focus.sound")}</span>
        <Toggle small checked={sound} label={t("focus.sound")} onChange={(on) => FocusTimer.setCompletionSound(on)} />
      </div>
    </div>
  );
}
