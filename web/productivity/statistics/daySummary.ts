// The statistics page's numbers for one day and the six before it. Days come from the week's
// statistics snapshot, so a day the journal cannot vouch for stays unavailable, never 0.
import { addDays, isSameDay, localDayKey, startOfDay, type Instant } from "../../shared/day/calendarMath";
import { clampDailyGoal, consistentFocusSeconds, type FocusSession } from "../focus/public";
import type { Task } from "../tasks/public";
import { metricOf, type StatisticsSnapshot } from "./statisticsSnapshot";

export interface SummaryDay {
  date: Instant;
  focusSeconds: number;
  sessions: number;
  tasks: number;
  focusAvailable: boolean;
  sessionsAvailable: boolean;
  tasksAvailable: boolean;
}

export interface SummaryHabit {
  id: string;
  completed: number;
  target: number;
}

export interface SummaryInput {
  history: readonly FocusSession[];
  tasks: readonly Task[];
  habits: readonly SummaryHabit[];
  goal: number;
  date: Instant;
  tasksAvailable: boolean;
  moments: StatisticsSnapshot | null;
}

export interface StatisticsSummary {
  date: Instant;
  days: SummaryDay[];
  sessions: FocusSession[];
  habits: SummaryHabit[];
  focusGoal: number;
  plannedTasks: number;
  completedPlan: number;
  tasksAvailable: boolean;
  today: SummaryDay;
  yesterday: SummaryDay;
  weeklyFocus: number;
  weeklyTasks: number;
  weeklySessions: number;
  completedHabits: number;
  focusFraction: number;
  planFraction: number | null;
  bestSession: FocusSession | null;
  hasProgress: boolean;
}

const DAY_SECONDS = 86_400;

function sessionTime(session: FocusSession): Instant {
  return session.endedAt ?? session.startedAt;
}

// One per id: a later duplicate wins when it alone is completed, or, completion alike, when
// it ended (or began) later.
function uniqueSessions(history: readonly FocusSession[], now: Instant): FocusSession[] {
  const byId = new Map<string, FocusSession>();
  for (const session of history) {
    const kept = byId.get(session.id);
    const wins =
      !kept ||
      (session.completed && !kept.completed) ||
      (session.completed === kept.completed && sessionTime(session) > sessionTime(kept));
    if (wins) byId.set(session.id, session);
  }
  return [...byId.values()]
    .filter((s) => s.endedAt !== null && s.endedAt <= now && s.endedAt >= s.startedAt)
    .sort((a, b) => (b.endedAt as Instant) - (a.endedAt as Instant) || b.startedAt - a.startedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

function uniqueTasks(tasks: readonly Task[]): Task[] {
  const byId = new Map<string, Task>();
  for (const task of tasks) {
    const kept = byId.get(task.id);
    if (!kept || task.updatedAt >= kept.updatedAt) byId.set(task.id, task);
  }
  return [...byId.values()];
}

function dayOf(input: SummaryInput, day: Instant, sessions: FocusSession[], completed: Task[]): SummaryDay {
  const bucket = input.moments?.dailyBuckets.find((entry) => entry.date === day);
  if (bucket) {
    const focus = metricOf(bucket.metrics, "focusSeconds");
    const count = metricOf(bucket.metrics, "sessions");
    const tasks = metricOf(bucket.metrics, "tasks");
    return {
      date: day,
      focusSeconds: focus ?? 0,
      sessions: count === null ? 0 : Math.trunc(count),
      tasks: tasks === null ? 0 : Math.trunc(tasks),
      focusAvailable: focus !== null,
      sessionsAvailable: count !== null,
      tasksAvailable: tasks !== null,
    };
  }
  const ended = sessions.filter((s) => s.completed && s.kind === "focus" && isSameDay(s.endedAt as Instant, day));
  return {
    date: day,
    focusSeconds: ended.reduce((sum, s) => sum + Math.min(DAY_SECONDS, Math.max(0, s.focusSeconds)), 0),
    sessions: ended.length,
    tasks: input.tasksAvailable ? completed.filter((task) => isSameDay(task.completedAt as Instant, day)).length : 0,
    focusAvailable: true,
    sessionsAvailable: true,
    tasksAvailable: true,
  };
}

export function summarizeDay(input: SummaryInput): StatisticsSummary {
  const now = input.date;
  const todayStart = startOfDay(now);
  const sessions = uniqueSessions(input.history, now);
  const tasks = uniqueTasks(input.tasks);
  const completed = tasks.filter((task) => task.isCompleted && task.completedAt !== null && task.completedAt <= now);
  const planned = tasks.filter((task) => task.status !== "archived" && task.plannedDate !== null && isSameDay(task.plannedDate, now));
  const days = [6, 5, 4, 3, 2, 1, 0].map((back) => dayOf(input, addDays(todayStart, -back), sessions, completed));
  const today = days[6];
  const tasksAvailable = input.tasksAvailable && (input.moments === null || today.tasksAvailable);

  let bestSession: FocusSession | null = null;
  let bestSeconds = 0;
  for (const session of sessions) {
    if (!session.completed || session.kind !== "focus" || !isSameDay(session.endedAt as Instant, now)) continue;
    const seconds = consistentFocusSeconds(session) ?? 0;
    const earlier = bestSession !== null && seconds === bestSeconds && (session.endedAt as Instant) < (bestSession.endedAt as Instant);
    if (seconds > bestSeconds || earlier) {
      bestSession = session;
      bestSeconds = seconds;
    }
  }

  const habits = [...input.habits];
  const completedHabits = habits.filter((habit) => habit.completed >= habit.target).length;
  const focusGoal = clampDailyGoal(input.goal);
  const completedPlan = planned.filter((task) => task.isCompleted).length;
  return {
    date: now,
    days,
    sessions,
    habits,
    focusGoal,
    plannedTasks: planned.length,
    completedPlan,
    tasksAvailable,
    today,
    yesterday: days[5],
    weeklyFocus: days.reduce((sum, day) => sum + day.focusSeconds, 0),
    weeklyTasks: days.reduce((sum, day) => sum + day.tasks, 0),
    weeklySessions: days.reduce((sum, day) => sum + day.sessions, 0),
    completedHabits,
    focusFraction: Math.min(1, today.sessions / focusGoal),
    planFraction: planned.length > 0 && tasksAvailable ? completedPlan / planned.length : null,
    bestSession,
    hasProgress: today.focusSeconds > 0 || today.tasks > 0 || completedHabits > 0,
  };
}

// The habits the page lists: the enabled ones, with today's count only when the counts are
// today's.
export function summaryHabits(
  configurations: readonly { id: string; enabled: boolean; dailyTarget: number }[],
  countsDayKey: string,
  now: Instant,
  countOf: (id: string) => number,
): SummaryHabit[] {
  const today = countsDayKey === localDayKey(now);
  return configurations
    .filter((configuration) => configuration.enabled)
    .map((configuration) => ({
      id: configuration.id,
      completed: today ? Math.max(0, countOf(configuration.id)) : 0,
      target: Math.max(1, configuration.dailyTarget),
    }));
}

// The chart's axis values: about three steps of 1, 2 or 5 times a power of ten.
export function niceTicks(max: number): number[] {
  const target = max / 3;
  const magnitude = 10 ** Math.floor(Math.log10(Math.max(1, target)));
  const step = [1, 2, 5, 10].map((factor) => factor * magnitude).find((candidate) => candidate >= target) ?? 10 * magnitude;
  const ticks: number[] = [];
  for (let tick = 0; tick <= max; tick += step) ticks.push(Math.round(tick));
  return ticks;
}
