// Small fixtures of the journal and its sources for the statistics tests.
import { type FocusSession, readFocusSession } from "../focus/public";
import { emptyJournal, TASKS_SOURCE, type HabitDay, type MomentsHistory } from "./momentsHistory";

// A local wall-clock instant; months count from 1.
export function local(year: number, month: number, day: number, hour = 0, minute = 0): number {
  return new Date(year, month - 1, day, hour, minute).getTime();
}

// A focus session with the stored defaults: completed, with one stretch from start to end.
export function focusSession(fields: Partial<FocusSession> & Pick<FocusSession, "id" | "startedAt" | "endedAt">): FocusSession {
  const { startedAt, endedAt } = fields;
  return {
    ...readFocusSession({}, startedAt, () => fields.id),
    focusSeconds: endedAt === null ? 0 : (endedAt - startedAt) / 1000,
    completed: true,
    activeIntervals: endedAt === null ? [] : [{ start: startedAt, end: endedAt }],
    observedUntil: endedAt,
    ...fields,
  };
}

export interface TaskFixture {
  id: string;
  isCompleted?: boolean;
  completedAt?: number | null;
  plannedDate?: number | null;
  status?: string;
  updatedAt?: number;
  title?: string;
}

export function taskRecord(task: TaskFixture): Record<string, unknown> {
  const completed = task.isCompleted ?? false;
  return {
    title: task.title ?? `Task ${task.id}`,
    status: task.status ?? (completed ? "completed" : "open"),
    createdAt: 0,
    updatedAt: task.updatedAt ?? 0,
    plannedDate: task.plannedDate ?? null,
    ...task,
    isCompleted: completed,
    completedAt: task.completedAt ?? null,
  };
}

export function habitDay(dayKey: string, observedAt: number, met: boolean[], fields: Partial<HabitDay> = {}): HabitDay {
  return {
    id: `${dayKey}-${observedAt}`,
    dayKey,
    timeZoneIdentifier: Intl.DateTimeFormat().resolvedOptions().timeZone,
    observedAt,
    baseline: false,
    values: met.map((isMet, i) => ({
      id: `h${i}`,
      title: `Habit ${i}`,
      count: isMet ? 2 : 1,
      target: 2,
      enabled: true,
      unit: "checkIn",
    })),
    ...fields,
  };
}

export function journalWith(startedAt: number, fields: Partial<MomentsHistory> & { tasks?: TaskFixture[] } = {}): MomentsHistory {
  const { tasks, ...rest } = fields;
  const journal = { ...emptyJournal(startedAt), ...rest };
  if (tasks) journal.sources = { ...journal.sources, [TASKS_SOURCE]: JSON.stringify(tasks.map(taskRecord)) };
  return journal;
}
