// The statistics page's list of ended sessions, newest first: six, or all on request.
import { useState } from "react";
import { isSameDay } from "../../shared/day/calendarMath";
import { Button } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import type { FocusSession } from "../focus/public";
import type { ReportText } from "./reportText";

const SHOWN = 6;

function timeSpan(session: FocusSession, report: ReportText): string {
  const start = report.date(session.startedAt, "d MMM HHmm");
  if (session.endedAt === null) return `${start} \u2013`;
  const end = isSameDay(session.startedAt, session.endedAt) ? report.time(session.endedAt) : report.date(session.endedAt, "d MMM HHmm");
  return `${start} \u2013 ${end}`;
}

export function RecentSessions({ sessions, report }: { sessions: readonly FocusSession[]; report: ReportText }) {
  const [all, setAll] = useState(false);
  const shown = all ? sessions : sessions.slice(0, SHOWN);
  return (
    <section className="h-card stats-section">
      <div className="stats-section-head">
        <h2>{report.recent}</h2>
        {sessions.length > SHOWN ? (
          <Button variant="link" onClick={() => setAll(!all)}>
            {all ? report.text("Kamroq", "Show less", "Свернуть") : report.text("Barcha sessiyalar", "All sessions", "Все сессии")}
          </Button>
        ) : null}
      </div>
      {sessions.length === 0 ? (
        <div className="stats-empty">
          <strong>{report.noData}</strong>
          <span>
            {report.text(
              "Yakunlangan sessiyalaringiz shu yerda jamlanadi.",
              "Your finished sessions will appear here.",
              "Здесь появятся ваши завершённые сессии.",
            )}
          </span>
        </div>
      ) : (
        shown.map((session) => (
          <div key={session.id} className="h-row stats-session">
            <div className="h-row-icon">
              <Icon name={session.kind === "focus" ? "timer" : "cup"} size={16} />
            </div>
            <div className="h-row-text">
              <div className="h-row-title" title={session.taskTitle}>
                {report.sessionTitle(session)}
              </div>
              <div className="h-row-detail">{`${report.kind(session)} · ${timeSpan(session, report)}`}</div>
            </div>
            <div className="h-row-end">
              <span>{report.duration(session.focusSeconds)}</span>
              <span className={session.completed ? "stats-status done" : "stats-status"}>
                <Icon name={session.completed ? "checkCircleFilled" : "pauseCircle"} size={14} />
                {report.status(session)}
              </span>
            </div>
          </div>
        ))
      )}
    </section>
  );
}
