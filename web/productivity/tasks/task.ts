// The task record and its two normalisations. Stored tasks are untrusted: the first reading
// repairs every field on its own, a wrong type taking the field's default; the second keeps
// the fields that depend on each other in step after every load and every change.
import { startOfDay, type Instant } from "../../shared/day/calendarMath";
import { makeDeviceDisplayTitle } from "../../shared/day/deviceText";
import { finiteNumber, isRecord } from "../../shared/storedValue";

export const DEFAULT_TASK_TITLE = "Yangi vazifa";
export const DEFAULT_TASK_TAG = "Deep Work";
// "Custom" stands for a tag the user typed.
export const TASK_TAG_PRESETS = ["Deep Work", "Qorvex", "Study", "Custom"] as const;

export const TASK_STATUSES = ["open", "inProgress", "completed", "archived"] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];

// Ranked by their index: "high" is the most urgent.
export const TASK_PRIORITIES = ["low", "normal", "high"] as const;
export type TaskPriority = (typeof TASK_PRIORITIES)[number];

export const FOCUS_DURATION_SECONDS = { min: 60, max: 14400, default: 1500 } as const;
// The editor's unit for a task's focus duration.
export const FOCUS_DURATION_MINUTES = { min: 1, max: 240, default: 25 } as const;

const DEVICE_TITLE_LENGTH = 24;
// The largest instant a Date can hold; a stored number beyond it has no calendar day.
const MAX_INSTANT = 8.64e15;

export interface Task {
  id: string;
  title: string;
  deviceDisplayTitle: string;
  displayTitle: string;
  displayTitleManuallyEdited: boolean;
  focusDurationSec: number;
  plannedDate: Instant | null;
  plannedTime: Instant | null;
  tag: string;
  status: TaskStatus;
  priority: TaskPriority;
  focusedSeconds: number;
  focusSessionCount: number;
  lastFocusedAt: Instant | null;
  // Kept as stored; nothing in the program edits them.
  subtasks: unknown[];
  isCompleted: boolean;
  createdAt: Instant;
  updatedAt: Instant;
  completedAt: Instant | null;
  sortOrder: number;
}

export interface TaskReadContext {
  now: Instant;
  newId(): string;
}

function instant(value: unknown): Instant | undefined {
  const number = finiteNumber(value);
  return number !== undefined && Math.abs(number) <= MAX_INSTANT ? number : undefined;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function oneOf<T extends string>(values: readonly T[], value: unknown): T | undefined {
  return (values as readonly unknown[]).includes(value) ? (value as T) : undefined;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

export function isTaskStatus(value: unknown): value is TaskStatus {
  return oneOf(TASK_STATUSES, value) !== undefined;
}

export function isTaskPriority(value: unknown): value is TaskPriority {
  return oneOf(TASK_PRIORITIES, value) !== undefined;
}

export function priorityRank(priority: TaskPriority): number {
  return TASK_PRIORITIES.indexOf(priority);
}

export function titleOrDefault(title: unknown): string {
  return text(title)?.trim() || DEFAULT_TASK_TITLE;
}

// A blank tag shows as nothing, so it counts as no tag.
export function tagOrDefault(tag: unknown): string {
  const value = text(tag);
  return value === undefined || value.trim() === "" ? DEFAULT_TASK_TAG : value;
}

export function clampFocusSeconds(seconds: number): number {
  return clamp(Math.round(seconds), FOCUS_DURATION_SECONDS.min, FOCUS_DURATION_SECONDS.max);
}

// The editor's whole minutes as stored seconds; a value that is not a number is the default.
export function focusSecondsFromMinutes(minutes: number | undefined): number {
  const value = finiteNumber(minutes) ?? FOCUS_DURATION_MINUTES.default;
  return clamp(Math.round(value), FOCUS_DURATION_MINUTES.min, FOCUS_DURATION_MINUTES.max) * 60;
}

export function instantOrNull(value: unknown): Instant | null {
  return instant(value) ?? null;
}

export function plannedDay(value: unknown): Instant | null {
  const stored = instant(value);
  if (stored === undefined) return null;
  const day = startOfDay(stored);
  return Number.isFinite(day) ? day : null;
}

// The first reading of one stored task record.
export function readStoredTask(stored: Record<string, unknown>, context: TaskReadContext): Task {
  const id = text(stored.id);
  const title = titleOrDefault(stored.title);
  const deviceTitle = makeDeviceDisplayTitle(text(stored.deviceDisplayTitle) ?? text(stored.displayTitle) ?? title, DEVICE_TITLE_LENGTH);
  const statusRead = oneOf(TASK_STATUSES, stored.status) ?? "open";
  const isCompleted = typeof stored.isCompleted === "boolean" ? stored.isCompleted : statusRead === "completed";
  const status: TaskStatus = statusRead === "archived" ? "archived" : isCompleted ? "completed" : statusRead;
  const createdAt = instant(stored.createdAt) ?? context.now;
  return {
    id: id ? id : context.newId(),
    title,
    deviceDisplayTitle: deviceTitle,
    displayTitle: deviceTitle,
    displayTitleManuallyEdited: stored.displayTitleManuallyEdited === true,
    focusDurationSec: clampFocusSeconds(finiteNumber(stored.focusDurationSec) ?? FOCUS_DURATION_SECONDS.default),
    plannedDate: plannedDay(stored.plannedDate),
    plannedTime: instantOrNull(stored.plannedTime),
    tag: tagOrDefault(stored.tag),
    status,
    priority: oneOf(TASK_PRIORITIES, stored.priority) ?? "normal",
    focusedSeconds: Math.max(0, finiteNumber(stored.focusedSeconds) ?? 0),
    focusSessionCount: Math.max(0, finiteNumber(stored.focusSessionCount) ?? 0),
    lastFocusedAt: instant(stored.lastFocusedAt) ?? null,
    subtasks: Array.isArray(stored.subtasks) ? stored.subtasks : [],
    isCompleted,
    createdAt,
    updatedAt: instant(stored.updatedAt) ?? createdAt,
    completedAt: instant(stored.completedAt) ?? null,
    sortOrder: finiteNumber(stored.sortOrder) ?? 0,
  };
}

// The second normalisation, run on the whole record after every load and every change. After
// it a task is "completed" exactly when `isCompleted` is set, except that an archived task may
// carry the flag.
export function settleTask(task: Task): Task {
  const title = titleOrDefault(task.title);
  const deviceTitle = makeDeviceDisplayTitle(title, DEVICE_TITLE_LENGTH);
  const isCompleted = task.isCompleted || task.status === "completed";
  return {
    ...task,
    title,
    deviceDisplayTitle: deviceTitle,
    displayTitle: deviceTitle,
    displayTitleManuallyEdited: false,
    focusDurationSec: clampFocusSeconds(task.focusDurationSec),
    plannedDate: task.plannedDate === null ? null : plannedDay(task.plannedDate),
    tag: tagOrDefault(task.tag),
    isCompleted,
    status: isCompleted && task.status !== "archived" ? "completed" : task.status,
    focusedSeconds: Math.max(0, task.focusedSeconds),
    focusSessionCount: Math.max(0, task.focusSessionCount),
  };
}

// Reads the task document. Throws when it is not a list of records: the caller then keeps the
// document untouched rather than overwrite what it could not read. A repeated id gets a new
// one, so both tasks stay reachable.
export function readTaskDocument(value: unknown, context: TaskReadContext): Task[] {
  if (!Array.isArray(value)) throw new Error("the task document is not a list");
  const seen = new Set<string>();
  return value.map((entry) => {
    if (!isRecord(entry)) throw new Error("the task document holds an entry that is not a record");
    let task = settleTask(readStoredTask(entry, context));
    if (seen.has(task.id)) task = { ...task, id: context.newId() };
    seen.add(task.id);
    return task;
  });
}

export function isActiveTask(task: Task): boolean {
  return (task.status === "open" || task.status === "inProgress") && !task.isCompleted;
}

export function isDoneTask(task: Task): boolean {
  return task.status === "completed" || task.isCompleted;
}

export function taskMinutes(task: Task): number {
  return Math.max(1, Math.round(task.focusDurationSec / 60));
}
