// The task editor's working values: what it shows when it opens, how the plan presets and the
// duration field change them, and the task it saves.
import { addDays, atTimeOfDay, minuteOfDay, startOfDay, weekDays, type Instant } from "../../../shared/day/calendarMath";
import type { EditedTask, TaskEditorRequest } from "../../../shared/feature/screens";
import {
  DEFAULT_TASK_TAG,
  FOCUS_DURATION_MINUTES,
  isTaskPriority,
  isTaskStatus,
  TASK_TAG_PRESETS,
  type TaskPriority,
} from "../task";

export const PLAN_PRESETS = ["today", "tomorrow", "thisWeek", "custom", "unscheduled"] as const;
export type PlanPreset = (typeof PLAN_PRESETS)[number];

export const DURATION_CHIPS = [1, 5, 15, 25, 50] as const;
export const EDITOR_STATUSES = ["open", "inProgress", "completed"] as const;
export type EditorStatus = (typeof EDITOR_STATUSES)[number];
export type TagChoice = (typeof TASK_TAG_PRESETS)[number];

// The longest duration text the field keeps.
const DURATION_DIGITS = 3;
const THIS_WEEK_DAYS = 3;

export interface EditorValues {
  title: string;
  preset: PlanPreset;
  // A local day value.
  day: Instant;
  hasTime: boolean;
  // Minute of the day, 0..1439.
  minute: number;
  duration: number;
  durationText: string;
  tagChoice: TagChoice;
  customTag: string;
  priority: TaskPriority;
  status: EditorStatus;
}

export interface EditorResult {
  title: string;
  plannedDate: Instant | null;
  plannedTime: Instant | null;
  durationMinutes: number;
  tag: string;
  priority: TaskPriority;
  status: EditorStatus;
}

function clampMinutes(minutes: number): number {
  return Math.min(FOCUS_DURATION_MINUTES.max, Math.max(FOCUS_DURATION_MINUTES.min, Math.round(minutes)));
}

function finiteInstant(value: unknown): Instant | null {
  return typeof value === "number" && Number.isFinite(value) && Number.isFinite(startOfDay(value)) ? value : null;
}

export function presetForDay(day: Instant | null, now: Instant): PlanPreset {
  if (day === null) return "unscheduled";
  const planned = startOfDay(day);
  const today = startOfDay(now);
  if (planned === today) return "today";
  if (planned === addDays(today, 1)) return "tomorrow";
  return "custom";
}

// The day a preset plans on. "This week" is a few days ahead, but never past the last day of
// the current week: a task planned late in the week stays in it.
export function dayForPreset(preset: PlanPreset, current: Instant, now: Instant, language: string): Instant {
  const today = startOfDay(now);
  switch (preset) {
    case "today":
      return today;
    case "tomorrow":
      return addDays(today, 1);
    case "thisWeek":
      return Math.min(addDays(today, THIS_WEEK_DAYS), weekDays(today, language)[6]);
    default:
      return current;
  }
}

function tagChoiceOf(tag: string): TagChoice {
  return (TASK_TAG_PRESETS as readonly string[]).includes(tag) ? (tag as TagChoice) : "Custom";
}

function editorStatus(status: string): EditorStatus {
  if (!isTaskStatus(status)) return "open";
  return status === "archived" ? "open" : (status as EditorStatus);
}

function editedValues(task: EditedTask, now: Instant): EditorValues {
  const planned = finiteInstant(task.plannedDate);
  const time = finiteInstant(task.plannedTime);
  const seconds = Number.isFinite(task.focusDurationSec) ? task.focusDurationSec : FOCUS_DURATION_MINUTES.default * 60;
  const duration = clampMinutes(Math.max(1, Math.round(seconds / 60)));
  const tag = typeof task.tag === "string" ? task.tag : DEFAULT_TASK_TAG;
  const tagChoice = tagChoiceOf(tag);
  return {
    title: typeof task.title === "string" ? task.title : "",
    preset: presetForDay(planned, now),
    day: planned === null ? startOfDay(now) : startOfDay(planned),
    hasTime: time !== null,
    minute: minuteOfDay(time ?? now),
    duration,
    durationText: String(duration),
    tagChoice,
    customTag: tagChoice === "Custom" && tag !== "Custom" ? tag : "",
    priority: isTaskPriority(task.priority) ? task.priority : "normal",
    status: editorStatus(task.status),
  };
}

export function initialEditorValues(request: TaskEditorRequest, now: Instant): EditorValues {
  if (request.mode === "edit") return editedValues(request.task, now);
  const planned = finiteInstant(request.defaultDate?.getTime());
  return {
    title: "",
    preset: presetForDay(planned, now),
    day: startOfDay(planned ?? now),
    hasTime: false,
    minute: minuteOfDay(now),
    duration: FOCUS_DURATION_MINUTES.default,
    durationText: String(FOCUS_DURATION_MINUTES.default),
    tagChoice: DEFAULT_TASK_TAG,
    customTag: "",
    priority: "normal",
    status: "open",
  };
}

// Typing in the duration field: at most three digits stay, and a number in range becomes the
// duration at once; anything else waits for the field to be left.
export function typeDuration(values: EditorValues, typed: string): EditorValues {
  const text = typed.replace(/\D/g, "").slice(0, DURATION_DIGITS);
  const number = text === "" ? NaN : Number.parseInt(text, 10);
  const inRange = number >= FOCUS_DURATION_MINUTES.min && number <= FOCUS_DURATION_MINUTES.max;
  return { ...values, durationText: text, duration: inRange ? number : values.duration };
}

function typedMinutes(values: EditorValues): number {
  const number = Number.parseInt(values.durationText, 10);
  return clampMinutes(Number.isFinite(number) ? number : values.duration);
}

// Leaving the duration field: the typed number, or the current duration without one, clamped.
export function settleDuration(values: EditorValues): EditorValues {
  const duration = typedMinutes(values);
  return { ...values, duration, durationText: String(duration) };
}

export function setDuration(values: EditorValues, minutes: number): EditorValues {
  const duration = clampMinutes(minutes);
  return { ...values, duration, durationText: String(duration) };
}

export function canSave(values: EditorValues): boolean {
  return values.title.trim() !== "";
}

export function editorResult(values: EditorValues): EditorResult {
  const tag = values.tagChoice === "Custom" ? values.customTag.trim() : values.tagChoice;
  const plannedDate = values.preset === "unscheduled" ? null : startOfDay(values.day);
  const plannedTime =
    values.hasTime && plannedDate !== null
      ? atTimeOfDay(plannedDate, Math.floor(values.minute / 60), values.minute % 60)
      : null;
  return {
    title: values.title.trim(),
    plannedDate,
    plannedTime,
    durationMinutes: typedMinutes(values),
    tag: tag === "" ? DEFAULT_TASK_TAG : tag,
    priority: values.priority,
    status: values.status,
  };
}

// The editor holds work that closing would drop: a new task's typed title or tag, or any change
// to an edited task.
export function hasUnsavedEdits(values: EditorValues, opened: EditorValues, isNew: boolean): boolean {
  if (isNew) return values.title.trim() !== "" || values.customTag.trim() !== "";
  return (Object.keys(opened) as (keyof EditorValues)[]).some((field) => values[field] !== opened[field]);
}
