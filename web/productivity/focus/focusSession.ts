// One timed session as it is kept in the history and active documents, how a stored one is
// read back (the documents are untrusted), and the running time derived from its stretches.
import { localDayKey, type Instant } from "../../shared/day/calendarMath";
import { finiteNumber, isRecord } from "../../shared/storedValue";

export type FocusKind = "focus" | "shortBreak" | "longBreak";

// In the order the kind selector shows them.
export const FOCUS_KINDS: readonly FocusKind[] = ["focus", "shortBreak", "longBreak"];

export const DEFAULT_DURATIONS: Readonly<Record<FocusKind, number>> = {
  focus: 1500,
  shortBreak: 300,
  longBreak: 900,
};

export const MIN_DURATION = 60;
export const MAX_DURATION = 14400;

export const FREE_FOCUS_TITLE = "Erkin fokus";
export const DEFAULT_DEVICE_TITLE = "Qorvex Focus";

export interface ActiveInterval {
  start: Instant;
  end: Instant;
}

export interface FocusSession {
  id: string;
  taskID: string | null;
  taskTitle: string;
  displayTitle: string;
  deviceDisplayTitleSnapshot: string;
  durationSec: number;
  kind: FocusKind;
  duration: number;
  startedAt: Instant;
  endedAt: Instant | null;
  focusSeconds: number;
  completed: boolean;
  distractionCount: number;
  subtaskID: string | null;
  subtaskTitle: string | null;
  subtaskIndex: number;
  subtaskTotal: number;
  // Null in the older form that kept no stretches.
  activeIntervals: ActiveInterval[] | null;
  activeSince: Instant | null;
  // The latest instant at which the session was known to run.
  observedUntil: Instant | null;
}

export function isFocusKind(value: unknown): value is FocusKind {
  return typeof value === "string" && (FOCUS_KINDS as readonly string[]).includes(value);
}

export function clampDuration(seconds: number): number {
  return Math.min(MAX_DURATION, Math.max(MIN_DURATION, seconds));
}

function isFiniteNumber(value: unknown): value is number {
  return finiteNumber(value) !== undefined;
}

function numberOr(value: unknown, fallback: number): number {
  return finiteNumber(value) ?? fallback;
}

function numberOrNull(value: unknown): number | null {
  return finiteNumber(value) ?? null;
}

function textOr<T>(value: unknown, fallback: T): string | T {
  return typeof value === "string" ? value : fallback;
}

function readIntervals(value: unknown): ActiveInterval[] | null {
  if (!Array.isArray(value)) return null;
  const intervals: ActiveInterval[] = [];
  for (const entry of value as unknown[]) {
    if (!isRecord(entry)) continue;
    const { start, end } = entry;
    if (isFiniteNumber(start) && isFiniteNumber(end)) intervals.push({ start, end });
  }
  return intervals;
}

// A stored session, field by field; anything unreadable takes its default. Throws only when
// the value is not an object at all, so the document client sets the document aside.
export function readFocusSession(value: unknown, now: Instant, newId: () => string): FocusSession {
  if (!isRecord(value)) throw new Error("not a focus session");
  const v = value;
  const duration = numberOr(v.duration, DEFAULT_DURATIONS.focus);
  const displayTitle = textOr(v.displayTitle, DEFAULT_DEVICE_TITLE);
  const id = textOr(v.id, "");
  return {
    id: id === "" ? newId() : id,
    taskID: textOr(v.taskID, null),
    taskTitle: textOr(v.taskTitle, FREE_FOCUS_TITLE),
    displayTitle,
    deviceDisplayTitleSnapshot: textOr(v.deviceDisplayTitleSnapshot, displayTitle),
    durationSec: numberOr(v.durationSec, Math.round(duration)),
    kind: isFocusKind(v.kind) ? v.kind : "focus",
    duration,
    startedAt: numberOr(v.startedAt, now),
    endedAt: numberOrNull(v.endedAt),
    focusSeconds: numberOr(v.focusSeconds, 0),
    completed: Boolean(v.completed),
    distractionCount: numberOr(v.distractionCount, 0),
    subtaskID: textOr(v.subtaskID, null),
    subtaskTitle: textOr(v.subtaskTitle, null),
    subtaskIndex: numberOr(v.subtaskIndex, 0),
    subtaskTotal: numberOr(v.subtaskTotal, 0),
    activeIntervals: readIntervals(v.activeIntervals),
    activeSince: numberOrNull(v.activeSince),
    observedUntil: numberOrNull(v.observedUntil),
  };
}

// A stored history: entries that are not objects are dropped, the rest read field by field.
export function readFocusHistory(value: unknown, now: Instant, newId: () => string): FocusSession[] {
  if (!Array.isArray(value)) throw new Error("not a focus history");
  return (value as unknown[])
    .filter(isRecord)
    .map((entry) => readFocusSession(entry, now, newId));
}

// The closed stretches' running seconds; the open stretch is not included.
export function recordedFocusSeconds(session: FocusSession): number {
  if (session.activeIntervals === null) return session.focusSeconds;
  return session.activeIntervals.reduce((sum, { start, end }) => sum + Math.max(0, (end - start) / 1000), 0);
}

// Closes the open stretch at t, never past the planned duration.
export function closeActiveInterval(session: FocusSession, t: Instant): FocusSession {
  const since = session.activeSince;
  if (since === null) return session;
  const budget = Math.max(0, session.duration - recordedFocusSeconds(session)) * 1000;
  const end = Math.min(Math.max(since, t), since + budget);
  const intervals = session.activeIntervals ?? [];
  return {
    ...session,
    activeIntervals: end > since ? [...intervals, { start: since, end }] : intervals,
    activeSince: null,
    observedUntil: t,
  };
}

// Seconds left at `now` for a session planned at `duration` seconds.
export function remainingAt(session: FocusSession, duration: number, now: Instant): number {
  const open = session.activeSince === null ? 0 : Math.max(0, (now - session.activeSince) / 1000);
  return Math.max(0, duration - recordedFocusSeconds(session) - open);
}

// The recorded seconds when they fit the session's own instants; null when they do not.
export function consistentFocusSeconds(session: FocusSession): number | null {
  const { endedAt, startedAt, focusSeconds } = session;
  if (endedAt === null || endedAt < startedAt) return null;
  if (!isFiniteNumber(focusSeconds) || focusSeconds < 0) return null;
  if (session.activeIntervals === null) return Math.min(focusSeconds, (endedAt - startedAt) / 1000);
  let point = startedAt;
  let sum = 0;
  for (const { start, end } of session.activeIntervals) {
    if (start < point || end < start || end > endedAt) return null;
    sum += (end - start) / 1000;
    point = end;
  }
  return Number.isFinite(sum) ? sum : null;
}

export function clampDailyGoal(value: unknown): number {
  if (!isFiniteNumber(value) || value === 0) return 1;
  return Math.min(24, Math.max(1, Math.round(value)));
}

export interface DailyFocusProgress {
  completed: number;
  seconds: number;
  goal: number;
  fraction: number;
  goalReached: boolean;
}

// Completed focus periods that ended on the local day of `now`, each id once.
export function dailyFocusProgress(history: readonly FocusSession[], goal: unknown, now: Instant): DailyFocusProgress {
  const today = localDayKey(now);
  const seen = new Set<string>();
  let seconds = 0;
  for (const session of history) {
    if (!session.completed || session.kind !== "focus" || session.endedAt === null) continue;
    if (localDayKey(session.endedAt) !== today || seen.has(session.id)) continue;
    seen.add(session.id);
    seconds += Math.max(0, session.focusSeconds);
  }
  const clamped = clampDailyGoal(goal);
  const completed = seen.size;
  return { completed, seconds, goal: clamped, fraction: Math.min(1, completed / clamped), goalReached: completed >= clamped };
}
