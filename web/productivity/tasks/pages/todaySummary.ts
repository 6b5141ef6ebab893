// The Today page's words and numbers: the greeting, the empty state of the plan, the habit
// summary, the focus time text and the insight line.
import { startOfDay, type Instant } from "../../../shared/day/calendarMath";
import type { Translate } from "../../../shared/settings/settingsStore";
import type { TaskSnapshot } from "../taskSnapshot";

export type TodayEmptyKind = "noTasks" | "overdueOnly" | "allDone" | "notScheduled";

export interface HabitSummary {
  total: number;
  completed: number;
  // Any habit was checked in on the day.
  active: boolean;
}

// What the summary reads of a habit's configuration.
export interface SummarizedHabit {
  enabled: boolean;
  dailyTarget: number;
  completedToday: number;
  lastCompletedAt: Instant | null;
}

export function greetingKey(hour: number): string {
  if (hour < 12) return "workflow.morning";
  if (hour < 18) return "workflow.afternoon";
  return "workflow.evening";
}

export function firstName(userName: string): string {
  return userName.trim().split(/\s+/u)[0] ?? "";
}

export function todayEmptyKind(snapshot: TaskSnapshot): TodayEmptyKind {
  if (snapshot.active.length === 0 && snapshot.completed.length === 0) return "noTasks";
  if (snapshot.overdue.length > 0) return "overdueOnly";
  if (snapshot.completedToday.length > 0) return "allDone";
  return "notScheduled";
}

// A count stored on another day than the summary's counts as nothing.
export function habitSummary(habits: readonly SummarizedHabit[], day: Instant): HabitSummary {
  const enabled = habits.filter((habit) => habit.enabled);
  const counts = enabled.map((habit) => {
    const onDay = habit.lastCompletedAt !== null && startOfDay(habit.lastCompletedAt) === startOfDay(day);
    return { habit, count: onDay ? Math.max(0, habit.completedToday) : 0 };
  });
  return {
    total: enabled.length,
    completed: counts.filter(({ habit, count }) => count >= Math.max(1, habit.dailyTarget)).length,
    active: counts.some(({ count }) => count > 0),
  };
}

export function focusTimeText(seconds: number, t: Translate): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  if (whole >= 1 && whole <= 59) return t("today.seconds", whole);
  if (whole < 3600) return t("today.minutes", Math.floor(whole / 60));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  return minutes === 0 ? t("today.hours", hours) : t("today.hoursMinutes", hours, minutes);
}

export interface InsightFacts {
  completedToday: number;
  leftForToday: number;
  focusGoalReached: boolean;
  focusSeconds: number;
  habits: HabitSummary;
}

export function insightKey(facts: InsightFacts): string {
  if (facts.completedToday > 0 && facts.leftForToday === 0) return "today.insightDone";
  if (facts.focusGoalReached) return "today.insightFocusGoal";
  if (facts.habits.total > 0 && facts.habits.completed === facts.habits.total) return "today.insightHabits";
  if (facts.completedToday > 0 || facts.focusSeconds > 0 || facts.habits.active) return "today.insightProgress";
  return "today.insightStart";
}
