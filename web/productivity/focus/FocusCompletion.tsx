// What the focus page shows once a session is complete: its summary, and a break or a new
// session next.
import { useTranslate } from "../../shared/settings/settingsStore";
import { Button } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import { formatClock } from "../../shared/day/clock";
import type { CompletedSummary } from "./focusState";
import { FocusTimer } from "./focusTimer";

export function FocusCompletion({ summary, focus }: { summary: CompletedSummary; focus: boolean }) {
  const t = useTranslate();
  const next = () => {
    FocusTimer.setKind(focus ? "shortBreak" : "focus");
    FocusTimer.start(null);
  };
  return (
    <div className="focus-completion">
      <div className="focus-badge">
        <Icon name={focus ? "sparkle" : "sun"} size={30} />
      </div>
      <h2>{t(focus ? "focus.completeTitle" : "focus.breakComplete")}</h2>
      <p className="focus-completion-line">{focus ? summary.taskTitleSnapshot : t("focus.breakCompleteHint")}</p>
      <div className="focus-metrics">
        <div className="focus-metric">
          <strong className="tabular">{formatClock(summary.focusSeconds)}</strong>
          <span>{t(focus ? "focus.timeSpent" : "focus.mode.shortBreak")}</span>
        </div>
        {focus ? (
          <>
            <div className="focus-metric-divider" style={{ height: 40 }} />
            <div className="focus-metric">
              <strong className="tabular">{summary.completedToday}</strong>
              <span>{t("focus.sessionsToday")}</span>
            </div>
          </>
        ) : null}
      </div>
      <div className="focus-controls">
        <Button variant="prominent" size="large" icon={focus ? "cup" : "play"} onClick={next}>
          {t(focus ? "focus.takeBreak" : "focus.newSession")}
        </Button>
        <Button size="large" onClick={() => FocusTimer.dismissCompletion()}>
          {t("focus.done")}
        </Button>
      </div>
    </div>
  );
}
