// The statistics section: a daily review of focus, sessions, tasks and habits with a
// seven-day trend. Every number comes from the moments journal, so a value it cannot vouch
// for shows "–", never 0.
import { useEffect, useMemo, useState } from "react";
import { startOfDay } from "../../shared/day/calendarMath";
import { IconButton } from "../../shared/kit/Button";
import { Notice } from "../../shared/kit/Notice";
import { PageShell } from "../../shared/kit/PageShell";
import { ProgressBar } from "../../shared/kit/ProgressBar";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { consistentFocusSeconds, FocusTimer } from "../focus/public";
import { countOf, HabitStore } from "../habits/public";
import { TaskStore } from "../tasks/public";
import { summarizeDay, summaryHabits, type StatisticsSummary } from "./daySummary";
import { MomentsStore } from "./momentsStore";
import { momentsJournal } from "../journal/public";
import { RecentSessions } from "./RecentSessions";
import { ReportText } from "./reportText";
import { buildStatisticsSnapshot } from "./statisticsSnapshot";
import { summaryCache } from "./summaryCache";
import { TrendChart, type TrendMode } from "./TrendChart";
import "./statistics.css";

const REFRESH_MS = 60_000;
const DASH = "\u2013";
const RING_RADIUS = 46;

export function openMomentsForToday(language: string): void {
  const journal = momentsJournal.momentsHistory();
  MomentsStore.openMoments(buildStatisticsSnapshot(journal, language, false, Date.now(), momentsJournal.momentsLoadFailed));
}

const summaries = summaryCache<StatisticsSummary>(REFRESH_MS);

function useStatistics(now: number, language: string): StatisticsSummary {
  const history = FocusTimer((state) => state.history);
  const goal = FocusTimer((state) => state.dailyGoal);
  const tasks = TaskStore((state) => state.tasks);
  const loadError = TaskStore((state) => state.loadError);
  const counts = HabitStore((state) => state.state);
  const configurations = HabitStore((state) => state.configurations);
  return useMemo(() => {
    const journal = momentsJournal.momentsHistory(now);
    const failed = momentsJournal.momentsLoadFailed;
    // The stores' values are keys so that a change of them builds the summary again; the
    // journal has folded that change in by then.
    const inputs = [journal, failed, language, history, goal, tasks, loadError, counts, configurations];
    return summaries.get(inputs, now, () =>
      summarizeDay({
        history: journal.focus,
        tasks,
        habits: summaryHabits(configurations, counts.dayKey, now, (id) => countOf(counts, id)),
        goal,
        date: now,
        tasksAvailable: loadError === null,
        moments: buildStatisticsSnapshot(journal, language, true, now, failed),
      }),
    );
  }, [now, language, history, goal, tasks, loadError, counts, configurations]);
}

function GoalRing({ summary, report }: { summary: StatisticsSummary; report: ReportText }) {
  const circumference = 2 * Math.PI * RING_RADIUS;
  const sessions = summary.today.sessionsAvailable ? report.number(summary.today.sessions) : DASH;
  return (
    <div className="stats-ring">
      <svg width={108} height={108} viewBox="0 0 108 108" aria-hidden="true">
        <circle className="track" cx={54} cy={54} r={RING_RADIUS} />
        <circle
          className="arc"
          cx={54}
          cy={54}
          r={RING_RADIUS}
          strokeDasharray={`${summary.focusFraction * circumference} ${circumference}`}
          transform="rotate(-90 54 54)"
        />
      </svg>
      <div className="stats-ring-text">
        <strong>{sessions}</strong>
        <span>/ {report.number(summary.focusGoal)}</span>
      </div>
      <div className="stats-ring-label">{report.text("Fokus maqsadi", "Focus goal", "Цель фокуса")}</div>
    </div>
  );
}

function Tile({ label, value, detail }: { label: string; value: string; detail: string }) {
  return (
    <div className="h-card stats-tile">
      <div className="stats-tile-label">{label}</div>
      <div className="stats-tile-value">{value}</div>
      <div className="stats-tile-detail">{detail}</div>
    </div>
  );
}

function heroLine(summary: StatisticsSummary, report: ReportText): string {
  const sessions = summary.today.sessionsAvailable ? report.number(summary.today.sessions) : DASH;
  const tasks = report.number(summary.today.tasks);
  const withTasks = summary.tasksAvailable;
  return report.text(
    `${sessions} ta fokus sessiyasi${withTasks ? ` · ${tasks} ta vazifa bajarildi` : ""}`,
    `Focus sessions: ${sessions}${withTasks ? ` · Tasks completed: ${tasks}` : ""}`,
    `Сессий фокуса: ${sessions}${withTasks ? ` · Задач завершено: ${tasks}` : ""}`,
  );
}

function Trend({ summary, report }: { summary: StatisticsSummary; report: ReportText }) {
  const [mode, setMode] = useState<TrendMode>("focus");
  const [selected, setSelected] = useState<number | null>(null);
  const day = summary.days.find((entry) => entry.date === selected) ?? null;
  let total: string;
  if (mode === "focus") {
    const available = day ? day.focusAvailable : summary.days.some((entry) => entry.focusAvailable);
    total = available ? report.duration(day ? day.focusSeconds : summary.weeklyFocus) : DASH;
  } else {
    const available = day ? day.tasksAvailable : summary.tasksAvailable;
    total = available ? report.number(day ? day.tasks : summary.weeklyTasks) : DASH;
  }
  const unit = mode === "focus" ? report.text("daq", "min", "мин") : report.tasks.toLocaleLowerCase();
  return (
    <section className="h-card stats-section">
      <div className="stats-section-head">
        <h2>{report.text("Oxirgi 7 kun", "The last 7 days", "Последние 7 дней")}</h2>
        <SegmentedControl
          value={mode}
          options={["focus", "tasks"] as const}
          label={(option) => (option === "focus" ? report.text("Fokus", "Focus", "Фокус") : report.tasks)}
          onChange={(next) => {
            setMode(next);
            setSelected(null);
          }}
        />
      </div>
      <div className="stats-total">
        <strong>{total}</strong>
        <span>{day ? report.date(day.date, "d MMM") : report.text("7 kun jami", "7-day total", "Всего за 7 дней")}</span>
        <span className="stats-total-unit">{unit}</span>
      </div>
      {mode === "tasks" && !summary.tasksAvailable ? (
        <p className="stats-caption">{report.taskError}</p>
      ) : (
        <>
          <TrendChart days={summary.days} mode={mode} report={report} today={startOfDay(summary.date)} selected={selected} onSelect={setSelected} />
          <p className="stats-caption">
            {report.text(
              "? · Ma'lumot yetarli emas. Jami saqlangan tarix bo'yicha.",
              "? · Insufficient data. Total reflects recorded history.",
              "? · Недостаточно данных. Итог по сохранённой истории.",
            )}
          </p>
        </>
      )}
    </section>
  );
}

function Highlights({ summary, report }: { summary: StatisticsSummary; report: ReportText }) {
  const best = summary.bestSession;
  const focusDays = summary.days.filter((day) => day.focusAvailable && day.focusSeconds > 0).length;
  let planDetail: string;
  if (!summary.tasksAvailable) planDetail = report.noData;
  else if (summary.plannedTasks === 0) planDetail = report.text("Reja hali tuzilmagan", "No plan set yet", "План пока не задан");
  else planDetail = `${summary.completedPlan} / ${summary.plannedTasks} · ${report.completed.toLocaleLowerCase()}`;
  const rows: Array<[string, string, string]> = [
    [
      report.text("Eng uzun fokus", "Longest focus", "Самая длинная сессия"),
      best ? report.duration(consistentFocusSeconds(best) ?? 0) : DASH,
      best ? report.sessionTitle(best) : report.noData,
    ],
    [
      report.text("Fokus qayd etilgan kunlar", "Days with recorded focus", "Дни с записанным фокусом"),
      report.number(focusDays),
      report.text("Saqlangan 7 kun ichida", "Within 7 recorded days", "За 7 дней сохранённой истории"),
    ],
    [
      report.text("Bugungi reja", "Today's plan", "План на сегодня"),
      summary.planFraction === null ? DASH : report.percent(summary.planFraction),
      planDetail,
    ],
  ];
  return (
    <section className="h-card stats-section">
      <h2>{report.text("Bugungi yutuqlar", "Today's highlights", "Главное за сегодня")}</h2>
      <div className="stats-highlights">
        {rows.map(([label, value, detail]) => (
          <div key={label} className="stats-highlight">
            <div className="stats-tile-label">{label}</div>
            <div className="stats-highlight-value">{value}</div>
            <div className="stats-tile-detail">{detail}</div>
          </div>
        ))}
      </div>
    </section>
  );
}

function Habits({ summary, report }: { summary: StatisticsSummary; report: ReportText }) {
  return (
    <section className="h-card stats-section">
      <h2>{report.text("Bugungi odatlar", "Today's habits", "Привычки сегодня")}</h2>
      {summary.habits.length === 0 ? (
        <p className="stats-caption">{report.text("Faol odat yo'q", "No active habits", "Нет активных привычек")}</p>
      ) : (
        summary.habits.map((habit) => (
          <div key={habit.id} className="stats-habit">
            <span>{report.habitName(habit.id)}</span>
            <span className="stats-habit-count">
              {habit.completed} / {habit.target}
            </span>
            <ProgressBar value={Math.min(1, habit.completed / habit.target)} tone={habit.completed >= habit.target ? "success" : undefined} />
          </div>
        ))
      )}
      <p className="stats-caption">{report.habitNote}</p>
    </section>
  );
}

export default function StatisticsPage() {
  const language = SettingsStore((state) => state.language);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  const report = useMemo(() => new ReportText(language), [language]);
  const summary = useStatistics(now, language);
  const today = summary.today;
  const daySummary = {
    todaySessions: today.sessions,
    todayTasks: today.tasks,
    todayFocusSeconds: today.focusSeconds,
    focusGoal: summary.focusGoal,
    hasProgress: summary.hasProgress,
  };
  const open = () => openMomentsForToday(language);
  const actions = (
    <>
      <IconButton icon="display" label={report.text("Qorvexda ko'rsatish", "Show on Qorvex", "Показать на Qorvex")} onClick={open} />
      <IconButton icon="share" label={report.text("Ulashish", "Share", "Поделиться")} onClick={open} />
      <IconButton icon="save" label={report.text("Hisobotni saqlash", "Save report", "Сохранить отчёт")} onClick={open} />
    </>
  );
  const habitsValue = summary.habits.length === 0 ? DASH : `${summary.completedHabits} / ${summary.habits.length}`;
  return (
    <PageShell title={report.title} subtitle={report.date(now, "EEEE d MMMM")} actions={actions}>
      <div className="stats-page">
        <section className="h-card stats-hero">
          <div className="stats-hero-text">
            <div className="stats-eyebrow">{report.text("KUNLIK SHARH", "DAILY REVIEW", "ОБЗОР ДНЯ")}</div>
            <h2>{report.headline(daySummary)}</h2>
            <p>{heroLine(summary, report)}</p>
          </div>
          <GoalRing summary={summary} report={report} />
        </section>
        {summary.tasksAvailable ? null : (
          <Notice tone="warning" icon="warning">
            {report.taskError}
          </Notice>
        )}
        <div className="stats-tiles">
          <Tile
            label={report.focus}
            value={today.focusAvailable ? report.duration(today.focusSeconds) : DASH}
            detail={report.text("Qayd etilgan faol vaqt", "Recorded active time", "Записанное активное время")}
          />
          <Tile
            label={report.sessions}
            value={today.sessionsAvailable ? report.number(today.sessions) : DASH}
            detail={report.text("Bugun yakunlangan", "Completed today", "Завершено сегодня")}
          />
          <Tile
            label={report.tasks}
            value={summary.tasksAvailable ? report.number(today.tasks) : DASH}
            detail={summary.tasksAvailable ? report.text("Bugungi holat", "Current completions", "Текущие завершения") : report.noData}
          />
          <Tile label={report.habits} value={habitsValue} detail={report.text("Bugungi maqsadlar", "Today's goals", "Цели на сегодня")} />
        </div>
        <Trend summary={summary} report={report} />
        <Highlights summary={summary} report={report} />
        <section className="h-card stats-section">
          <h2>{report.reflection}</h2>
          <p className="stats-reflection">{report.insight(daySummary)}</p>
        </section>
        <Habits summary={summary} report={report} />
        <RecentSessions sessions={summary.sessions} report={report} />
        <p className="stats-caption">{report.historyNote}</p>
      </div>
    </PageShell>
  );
}
