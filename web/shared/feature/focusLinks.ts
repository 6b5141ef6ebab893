// What the focus timer needs of features it must not import: the tasks a session can be for,
// with the credit of a completed one, and the device lines that mirror the timer. The task
// and device features implement these and the app links them into the timer at start; until
// then the timer credits no task and sends no line.
import type { ObservableStore } from "./startServices";

// A task a session can be for; the task store's records have this shape.
export interface FocusTask {
  id: string;
  title: string;
  deviceDisplayTitle: string;
  focusDurationSec: number;
}

// What the timer credits to a task: the session's id (credited at most once) and its task.
export interface CreditedFocus {
  id: string;
  taskID?: string | null;
}

export interface FocusTasks {
  // The open tasks the focus page offers.
  open: ObservableStore<readonly FocusTask[]>;
  markFocusStarted(taskId: string | null): void;
  recordCompletedFocus(session: CreditedFocus, seconds: number): void;
}

// What the device lines read of a session; `duration` is the planned length in seconds.
export interface FocusLineSession {
  duration: number;
  deviceDisplayTitleSnapshot: string;
  taskID: string | null;
  distractionCount: number;
}

// One method per line the device shows of a session.
export interface FocusDeviceLines {
  focusStart(session: FocusLineSession): void;
  focusTick(remainingSeconds: number, progress: number): void;
  focusPause(): void;
  focusResume(remainingSeconds: number, progress: number): void;
  focusCompleted(session: FocusLineSession, focusedSeconds: number): void;
  pomodoroFinish(sessionsToday: number): void;
  cancelled(taskId: string | null): void;
}
