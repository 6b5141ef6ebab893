// The moments journal: the latest text of the five documents it mirrors, and the records folded
// out of their changes that the stores themselves trim or rewrite (ended focus sessions, task
// completions and reopenings, observed habit days). Statistics and moments read only this.
import type { DocText } from "../../core/pieceText";
import type { Instant } from "../../shared/day/calendarMath";
import { finiteNumber, isRecord } from "../../shared/storedValue";
import { type FocusSession, readFocusSession } from "../focus/public";

import { JOURNAL_SOURCES } from "./journalKeys";

export { JOURNAL_SOURCES, MOMENTS_HISTORY_DOCUMENT } from "./journalKeys";

export type JournalSource = (typeof JOURNAL_SOURCES)[number];
export const [TASKS_SOURCE, FOCUS_HISTORY_SOURCE, FOCUS_ACTIVE_SOURCE, HABITS_SOURCE, HABIT_CONFIGURATIONS_SOURCE] =
  JOURNAL_SOURCES;

export const MILESTONES = ["focus10h", "tasks100", "habits7d"] as const;
export type Milestone = (typeof MILESTONES)[number];

export interface TaskEvent {
  id: string;
  taskID: string;
  date: Instant;
  kind: "complete" | "reopen";
  baseline: boolean;
}

export interface HabitValue {
  id: string;
  title: string;
  count: number;
  target: number;
  enabled: boolean;
  unit: string;
}

export interface HabitDay {
  id: string;
  dayKey: string;
  timeZoneIdentifier: string;
  observedAt: Instant;
  baseline: boolean;
  values: HabitValue[];
}

export interface MomentsHistory {
  schemaVersion: 1;
  revision: number;
  startedAt: Instant;
  sources: Record<string, DocText>;
  focus: FocusSession[];
  taskEvents: TaskEvent[];
  habitDays: HabitDay[];
  milestones: Record<string, Instant>;
  appliedFocusSessions: string[];
}

export function isJournalSource(key: string): key is JournalSource {
  return (JOURNAL_SOURCES as readonly string[]).includes(key);
}

export function emptyJournal(now: Instant): MomentsHistory {
  return {
    schemaVersion: 1,
    revision: 0,
    startedAt: now,
    sources: {},
    focus: [],
    taskEvents: [],
    habitDays: [],
    milestones: {},
    appliedFocusSessions: [],
  };
}

// A copy whose collections may be changed without touching the original.
export function copyJournal(journal: MomentsHistory): MomentsHistory {
  return {
    ...journal,
    sources: { ...journal.sources },
    focus: [...journal.focus],
    taskEvents: [...journal.taskEvents],
    habitDays: [...journal.habitDays],
    milestones: { ...journal.milestones },
    appliedFocusSessions: [...journal.appliedFocusSessions],
  };
}

export function nextRevision(revision: number): number {
  return (revision + 1) >>> 0;
}

// The event time in seconds, in its shortest decimal form: 1700000000500 ms is "1700000000.5".
export function taskEventId(taskID: string, kind: TaskEvent["kind"], date: Instant): string {
  return `${taskID}-${kind}-${String(date / 1000)}`;
}

function listOf<T>(value: unknown, read: (entry: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const read_: T[] = [];
  for (const entry of value as unknown[]) {
    const item = read(entry);
    if (item !== null) read_.push(item);
  }
  return read_;
}

function readTaskEvent(value: unknown): TaskEvent | null {
  if (!isRecord(value)) return null;
  const { id, taskID, date, kind } = value;
  if (typeof id !== "string" || typeof taskID !== "string" || finiteNumber(date) === undefined) return null;
  if (kind !== "complete" && kind !== "reopen") return null;
  return { id, taskID, date: date as number, kind, baseline: value.baseline === true };
}

function readHabitValue(value: unknown): HabitValue | null {
  if (!isRecord(value) || typeof value.id !== "string") return null;
  return {
    id: value.id,
    title: typeof value.title === "string" ? value.title : "",
    count: finiteNumber(value.count) ?? 0,
    target: finiteNumber(value.target) ?? 1,
    enabled: value.enabled !== false,
    unit: typeof value.unit === "string" ? value.unit : "checkIn",
  };
}

function readHabitDay(value: unknown): HabitDay | null {
  if (!isRecord(value)) return null;
  const { id, dayKey, timeZoneIdentifier, observedAt } = value;
  if (typeof dayKey !== "string" || typeof timeZoneIdentifier !== "string") return null;
  const at = finiteNumber(observedAt);
  if (at === undefined) return null;
  return {
    id: typeof id === "string" ? id : "",
    dayKey,
    timeZoneIdentifier,
    observedAt: at,
    baseline: value.baseline === true,
    values: listOf(value.values, readHabitValue),
  };
}

function readSources(value: unknown): Record<string, string> {
  const sources: Record<string, string> = {};
  if (!isRecord(value)) return sources;
  for (const [key, text] of Object.entries(value)) if (typeof text === "string") sources[key] = text;
  return sources;
}

function readMilestones(value: unknown): Record<string, Instant> {
  const milestones: Record<string, Instant> = {};
  if (!isRecord(value)) return milestones;
  for (const [key, at] of Object.entries(value)) {
    const instant = finiteNumber(at);
    if (instant !== undefined) milestones[key] = instant;
  }
  return milestones;
}

// The journal read from parsed JSON, or null when it is not one. The document is untrusted:
// entries of the wrong shape are left out rather than trusted later.
export function validateJournal(value: unknown, now: Instant, newId: () => string): MomentsHistory | null {
  if (!isRecord(value) || value.schemaVersion !== 1) return null;
  const startedAt = finiteNumber(value.startedAt);
  if (startedAt === undefined) return null;
  const revision = value.revision;
  return {
    schemaVersion: 1,
    revision: Number.isInteger(revision) && (revision as number) >= 0 && (revision as number) <= 0xffffffff ? (revision as number) : 0,
    startedAt,
    sources: readSources(value.sources),
    focus: listOf(value.focus, (entry) => (isRecord(entry) ? readFocusSession(entry, now, newId) : null)),
    taskEvents: listOf(value.taskEvents, readTaskEvent),
    habitDays: listOf(value.habitDays, readHabitDay),
    milestones: readMilestones(value.milestones),
    appliedFocusSessions: listOf(value.appliedFocusSessions, (id) => (typeof id === "string" ? id : null)),
  };
}
