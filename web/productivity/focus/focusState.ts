// The focus timer's state and what is read of it: the phase, the running or last session,
// the settings the timer keeps, and the selectors pages and other features share.
import type { Instant } from "../../shared/day/calendarMath";
import { DEFAULT_DURATIONS, type FocusKind, type FocusSession } from "./focusSession";

export const FOCUS_HISTORY_DOCUMENT = "qorvex.native.focus.history.v1";
export const FOCUS_ACTIVE_DOCUMENT = "qorvex.native.focus.active.v1";
export const FOCUS_DAILY_GOAL_DOCUMENT = "qorvex.native.focus.dailyGoal.v1";
export const FOCUS_COMPLETION_SOUND_DOCUMENT = "qorvex.native.focus.completionSound.v1";

// The history document keeps this many of the latest sessions; memory keeps them all.
export const STORED_HISTORY_LENGTH = 120;

export type FocusPhase = "idle" | "running" | "paused" | "completed";

export interface CompletedSummary {
  taskTitleSnapshot: string;
  focusSeconds: number;
  completedToday: number;
}

export interface FocusState {
  selectedKind: FocusKind;
  duration: number;
  remaining: number;
  phase: FocusPhase;
  activeSession: FocusSession | null;
  completedSummary: CompletedSummary | null;
  dailyGoal: number;
  completionSoundEnabled: boolean;
  history: FocusSession[];
  clock: Instant;
}

export function initialFocusState(now: Instant = Date.now()): FocusState {
  return {
    selectedKind: "focus",
    duration: DEFAULT_DURATIONS.focus,
    remaining: DEFAULT_DURATIONS.focus,
    phase: "idle",
    activeSession: null,
    completedSummary: null,
    dailyGoal: 4,
    completionSoundEnabled: true,
    history: [],
    clock: now,
  };
}

export function selectProgress(state: Pick<FocusState, "duration" | "remaining">): number {
  if (!(state.duration > 0)) return 0;
  return Math.min(1, Math.max(0, 1 - state.remaining / state.duration));
}

export function selectActive(state: Pick<FocusState, "phase">): boolean {
  return state.phase === "running" || state.phase === "paused";
}

// A session is under way from its start (or its restore) until it completes or is cancelled.
export function selectSessionUnderWay(state: Pick<FocusState, "activeSession" | "phase">): boolean {
  return state.activeSession !== null && state.phase !== "completed";
}
