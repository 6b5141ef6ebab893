// Statistics for today or the last seven days, computed from the journal alone. A value the
// journal cannot vouch for is null, never 0, and each metric says how complete it is.
import { addDays, localDayKey, localTimeZoneIdentifier, startOfDay, type Instant } from "../../shared/day/calendarMath";
import { isLanguage, type Language } from "../../shared/texts/language";
import { consistentFocusSeconds, type FocusSession } from "../focus/public";
import type { Task } from "../tasks/public";
import { readTaskText } from "../tasks/public";
import { TASKS_SOURCE, type HabitDay, type Milestone, type MomentsHistory } from "../journal/public";
import { ReportText } from "./reportText";

export const METRIC_KEYS = ["focusSeconds", "tasks", "habits", "habitTargets", "sessions"] as const;
export type MetricKey = (typeof METRIC_KEYS)[number];
export type Coverage = "COMPLETE" | "PARTIAL" | "UNAVAILABLE";

export interface MetricValue {
  key: MetricKey;
  value: number | null;
  unit: "seconds" | "count" | "targets";
  source: "recordedActiveIntervals" | "uniqueCurrentCompletions" | "historicalDayTargets" | "completedFocusSessions";
  coverage: Coverage;
  observedFrom: Instant | null;
  observedUntil: Instant | null;
}

export interface DailyBucket {
  date: Instant;
  metrics: MetricValue[];
}

export interface Fraction {
  numerator: number;
  denominator: number;
}

export interface StatisticsSnapshot {
  schemaVersion: 1;
  snapshotId: string;
  generatedAt: Instant;
  sourceRevision: number;
  locale: Language;
  timeZoneIdentifier: string;
  periodStart: Instant;
  periodEndExclusive: Instant;
  requestedPeriodLabel: string;
  metricValues: MetricValue[];
  dailyBuckets: DailyBucket[];
  habitSummaries: HabitDay[];
  coverageByMetric: Record<MetricKey, Coverage>;
  dataWarnings: string[];
  historyStartedAt: Instant;
  latestFocus: FocusSession | null;
  milestoneEvidence: Partial<Record<Milestone, number>>;
  taskGoal: Fraction | null;
}

const METRIC_FORM: Record<MetricKey, Pick<MetricValue, "unit" | "source">> = {
  focusSeconds: { unit: "seconds", source: "recordedActiveIntervals" },
  tasks: { unit: "count", source: "uniqueCurrentCompletions" },
  habits: { unit: "targets", source: "historicalDayTargets" },
  habitTargets: { unit: "targets", source: "historicalDayTargets" },
  sessions: { unit: "count", source: "completedFocusSessions" },
};

const DAY_MS = 86_400_000;
const FOCUS_10H_SECONDS = 36_000;
const STREAK_LOOKBACK_DAYS = 365;

export function metricOf(metrics: readonly MetricValue[], key: MetricKey): number | null {
  return metrics.find((metric) => metric.key === key)?.value ?? null;
}

interface SnapshotInput {
  journal: MomentsHistory;
  now: Instant;
  unavailable: boolean;
  timeZone: string;
  sessions: FocusSession[];
  completedTasks: Task[] | null;
}

interface SpanResult {
  metrics: MetricValue[];
  uncertain: boolean;
}

// The focus sessions the statistics may count: one per id, the last kept, focus sessions
// that ended by now and not before they began, with usable recorded seconds.
function countableSessions(journal: MomentsHistory, now: Instant): FocusSession[] {
  const byId = new Map<string, FocusSession>();
  for (const session of journal.focus) byId.set(session.id, session);
  return [...byId.values()].filter(
    (s) =>
      s.kind === "focus" &&
      s.endedAt !== null &&
      s.endedAt <= now &&
      s.endedAt >= s.startedAt &&
      Number.isFinite(s.focusSeconds) &&
      s.focusSeconds >= 0,
  );
}

// The latest observation of each day, keyed by day, of the days in the current zone.
function latestHabitDays(
  days: readonly HabitDay[],
  now: Instant,
  timeZone: string,
  keep: (day: HabitDay) => boolean,
): Map<string, HabitDay> {
  const latest = new Map<string, HabitDay>();
  for (const day of days) {
    if (day.timeZoneIdentifier !== timeZone || day.observedAt > now || !keep(day)) continue;
    const seen = latest.get(day.dayKey);
    if (!seen || day.observedAt >= seen.observedAt) latest.set(day.dayKey, day);
  }
  return latest;
}

function metric(key: MetricKey, value: number | null, coverage: Coverage, from: Instant, to: Instant, input: SnapshotInput): MetricValue {
  if (value === null || input.unavailable) {
    return { key, value: null, ...METRIC_FORM[key], coverage: "UNAVAILABLE", observedFrom: null, observedUntil: null };
  }
  const until = Math.min(to, input.now);
  const observedFrom = Math.min(Math.max(from, input.journal.startedAt), until);
  return { key, value, ...METRIC_FORM[key], coverage, observedFrom, observedUntil: until };
}

function computeSpan(from: Instant, to: Instant, strict: boolean, input: SnapshotInput): SpanResult {
  const { journal } = input;
  const recorded = to > journal.startedAt && !input.unavailable;
  let hasData = recorded;
  let seconds = 0;
  let uncertain = false;
  for (const session of input.sessions) {
    const end = session.endedAt as Instant;
    if (end < from || session.startedAt >= to) continue;
    if (consistentFocusSeconds(session) === null) {
      uncertain = true;
      continue;
    }
    if (session.activeIntervals !== null) {
      for (const interval of session.activeIntervals) {
        if (interval.end < interval.start) continue;
        seconds += Math.max(0, Math.min(interval.end, to) - Math.max(interval.start, from)) / 1000;
      }
      hasData = true;
    } else if (session.startedAt >= from && end < to) {
      seconds += Math.min(session.focusSeconds, (end - session.startedAt) / 1000);
      hasData = true;
    } else {
      uncertain = true;
    }
  }
  const fromRecorded = from >= journal.startedAt;
  const focusCoverage: Coverage = fromRecorded && !uncertain ? "COMPLETE" : "PARTIAL";
  const focusSeconds = strict && uncertain ? null : hasData ? seconds : null;

  let tasks: number | null = null;
  if (input.completedTasks !== null && !input.unavailable) {
    const done = input.completedTasks.filter((task) => (task.completedAt as Instant) >= from && (task.completedAt as Instant) < to).length;
    if (recorded || done > 0) tasks = done;
  }

  const firstKey = localDayKey(from);
  const lastKey = localDayKey(to - 1);
  const observed = latestHabitDays(journal.habitDays, input.now, input.timeZone, (day) => day.dayKey >= firstKey && day.dayKey <= lastKey);
  const values = [...observed.values()].flatMap((day) => day.values.filter((value) => value.enabled));
  const habits = values.length === 0 ? null : values.filter((value) => value.count >= value.target).length;
  const habitTargets = values.length === 0 ? null : values.length;
  const spanDays = Math.max(1, Math.round((startOfDay(to - 1) - startOfDay(from)) / DAY_MS) + 1);
  const habitCoverage: Coverage = observed.size >= spanDays && fromRecorded ? "COMPLETE" : "PARTIAL";

  const sessions = hasData
    ? input.sessions.filter((s) => s.completed && (s.endedAt as Instant) >= from && (s.endedAt as Instant) < to).length
    : null;

  return {
    uncertain,
    metrics: [
      metric("focusSeconds", focusSeconds, focusCoverage, from, to, input),
      metric("tasks", tasks, fromRecorded ? "COMPLETE" : "PARTIAL", from, to, input),
      metric("habits", habits, habitCoverage, from, to, input),
      metric("habitTargets", habitTargets, habitCoverage, from, to, input),
      metric("sessions", sessions, focusCoverage, from, to, input),
    ],
  };
}

// Consecutive days, counted back from today, on which every enabled habit met its target.
// Today not met yet (or not observed yet) leaves the streak as it stands.
export function habitStreak(journal: MomentsHistory, now: Instant, timeZone: string): number {
  const today = startOfDay(now);
  const firstDay = startOfDay(journal.startedAt);
  const latest = latestHabitDays(journal.habitDays, now, timeZone, (day) => !day.baseline);
  let streak = 0;
  for (let i = 0; i <= STREAK_LOOKBACK_DAYS; i += 1) {
    const day = addDays(today, -i);
    if (day < firstDay) break;
    const observation = latest.get(localDayKey(day));
    const enabled = observation?.values.filter((value) => value.enabled) ?? [];
    const met = enabled.length > 0 && enabled.every((value) => value.count >= value.target);
    if (met) streak += 1;
    else if (i === 0) continue;
    else break;
  }
  return streak;
}

function periodLabel(report: ReportText, periodStart: Instant, today: Instant, week: boolean): string {
  if (!week) return report.date(today, "d MMM yyyy");
  return `${report.date(periodStart, "d MMM")} \u2013 ${report.date(today, "d MMM")}`;
}

function taskGoalOf(tasks: Task[] | null, completed: Task[], periodStart: Instant, periodEnd: Instant, tomorrow: Instant): Fraction | null {
  if (tasks === null) return null;
  const planned = tasks.filter(
    (task) => task.status !== "archived" && task.plannedDate !== null && task.plannedDate >= periodStart && task.plannedDate < tomorrow,
  );
  const plannedIds = new Set(planned.map((task) => task.id));
  const done = completed.filter((task) => (task.completedAt as Instant) >= periodStart && (task.completedAt as Instant) < periodEnd);
  if (planned.length === 0 || !done.every((task) => plannedIds.has(task.id))) return null;
  return { numerator: done.length, denominator: planned.length };
}

export function buildStatisticsSnapshot(
  journal: MomentsHistory,
  locale: string,
  week: boolean,
  now: Instant = Date.now(),
  unavailable = false,
): StatisticsSnapshot {
  const language: Language = isLanguage(locale) ? locale : "uz";
  const report = new ReportText(language);
  const timeZone = localTimeZoneIdentifier();
  const today = startOfDay(now);
  const periodStart = week ? addDays(today, -6) : today;
  const periodEnd = now + 1;
  // No task document yet (nothing was ever added) is an empty list; only one that does not
  // read leaves the task values unknown.
  const taskText = journal.sources[TASKS_SOURCE];
  const tasks = taskText === undefined ? [] : readTaskText(taskText, { now, newId: () => crypto.randomUUID() });
  const completed = (tasks ?? []).filter((task) => task.isCompleted && task.completedAt !== null && task.completedAt <= now);
  const sessions = countableSessions(journal, now);
  const input: SnapshotInput = {
    journal,
    now,
    unavailable,
    timeZone,
    sessions,
    completedTasks: tasks === null ? null : completed,
  };

  let timing = false;
  const span = (from: Instant, to: Instant, strict: boolean) => {
    const result = computeSpan(from, to, strict, input);
    timing ||= result.uncertain;
    return result.metrics;
  };
  const metricValues = span(periodStart, periodEnd, !week);
  const dailyBuckets: DailyBucket[] = [];
  for (let day = periodStart; day < periodEnd; day = addDays(day, 1)) {
    dailyBuckets.push({ date: day, metrics: span(day, Math.min(periodEnd, addDays(day, 1)), true) });
  }
  const dataWarnings: string[] = [];
  if (timing) dataWarnings.push("timing");
  if (metricValues.some((value) => value.coverage !== "COMPLETE")) dataWarnings.push("coverage");

  let latestFocus: FocusSession | null = null;
  if (!unavailable) {
    for (const session of sessions) {
      if (!session.completed || (session.endedAt as Instant) < periodStart || consistentFocusSeconds(session) === null) continue;
      if (latestFocus === null || (session.endedAt as Instant) >= (latestFocus.endedAt as Instant)) latestFocus = session;
    }
  }

  const milestoneEvidence: Partial<Record<Milestone, number>> = {};
  if (!unavailable) {
    const focusTotal = sessions.reduce((sum, session) => sum + (consistentFocusSeconds(session) ?? 0), 0);
    if (focusTotal >= FOCUS_10H_SECONDS) milestoneEvidence.focus10h = focusTotal;
    if (completed.length >= 100) milestoneEvidence.tasks100 = completed.length;
    const streak = habitStreak(journal, now, timeZone);
    if (streak >= 7) milestoneEvidence.habits7d = streak;
  }

  const firstKey = localDayKey(periodStart);
  const todayKey = localDayKey(now);
  return {
    schemaVersion: 1,
    snapshotId: crypto.randomUUID(),
    generatedAt: now,
    sourceRevision: journal.revision,
    locale: language,
    timeZoneIdentifier: timeZone,
    periodStart,
    periodEndExclusive: periodEnd,
    requestedPeriodLabel: periodLabel(report, periodStart, today, week),
    metricValues,
    dailyBuckets,
    habitSummaries: journal.habitDays.filter(
      (day) => day.dayKey >= firstKey && day.dayKey <= todayKey && day.timeZoneIdentifier === timeZone && day.observedAt <= now,
    ),
    coverageByMetric: Object.fromEntries(metricValues.map((value) => [value.key, value.coverage])) as Record<MetricKey, Coverage>,
    dataWarnings,
    historyStartedAt: journal.startedAt,
    latestFocus,
    milestoneEvidence,
    taskGoal: unavailable ? null : taskGoalOf(tasks, completed, periodStart, periodEnd, addDays(today, 1)),
  };
}
