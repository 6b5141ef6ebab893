// The ready-made lines the front end sends to the device, each with the mood the device
// session shows after sending it. Lines that carry user text pass it through
// `cleanDeviceText`, so a title can never add a field or end the line early.
import { wholeMinuteOfDay } from "../shared/day/calendarMath";
import { cleanDeviceText } from "../shared/day/deviceText";

export type DeviceMood = "normal" | "happy" | "warning" | "focus" | "paused";

export interface DeviceCommand {
  raw: string;
  mood: DeviceMood;
}

// What the vocabulary reads of a task.
export interface DeviceTask {
  deviceDisplayTitle: string;
}

// What the vocabulary reads of a focus session; `duration` is the planned length in seconds.
export interface DeviceFocusSession {
  duration: number;
  deviceDisplayTitleSnapshot: string;
  taskId?: string | null;
  distractionCount: number;
}

export interface DeviceSleepSchedule {
  enabled: boolean;
  sleepMinute: number;
  wakeMinute: number;
}

// Titles are cut to this many code points on the device.
const titleLength = 24;

// Frozen, since the fixed entries are shared by every caller.
function line(raw: string, mood: DeviceMood = "normal"): DeviceCommand {
  return Object.freeze({ raw, mood });
}

function title(text: string | null | undefined): string {
  return cleanDeviceText(text, titleLength);
}

// The longest session the focus timer plans, in seconds: no seconds field is ever longer.
const longestSessionSeconds = 14_400;
// The largest count the device reads; a count beyond it is not a real one.
const largestCount = 2_147_483_647;

// A whole number from 0 to `most`, written in plain digits whatever a stored document held;
// anything that is not a number counts as 0.
function whole(value: number, most: number): number {
  return Number.isFinite(value) ? Math.min(most, Math.max(0, Math.floor(value))) : 0;
}

function seconds(value: number): number {
  return whole(value, longestSessionSeconds);
}

function count(value: number): number {
  return whole(value, largestCount);
}

// Whole percent of a progress between 0 and 1, truncated.
function wholePercent(progress: number): number {
  const clamped = Number.isFinite(progress) ? Math.min(1, Math.max(0, progress)) : 0;
  return Math.trunc(clamped * 100);
}

function taskIdField(taskId: string | null | undefined): string {
  return (taskId ?? "").toUpperCase();
}

export const DeviceCommands = {
  idle: line("QORVEX:NORMAL"),
  ping: line("QORVEX:PING"),
  info: line("QORVEX:INFO?"),
  prepareUpdate: line("QORVEX:PREPARE_UPDATE"),
  readBooks: line("QORVEX:READ_BOOKS", "happy"),
  drinkWater: line("QORVEX:DRINK_WATER", "happy"),
  walking: line("QORVEX:WALKING", "happy"),
  // The device keeps its own clock in step from the local time of `now`.
  sleepSchedule(schedule: DeviceSleepSchedule, now: Date = new Date()): DeviceCommand {
    const fields = [
      schedule.enabled ? 1 : 0,
      wholeMinuteOfDay(schedule.sleepMinute),
      wholeMinuteOfDay(schedule.wakeMinute),
      wholeMinuteOfDay(now.getHours() * 60 + now.getMinutes()),
      whole(now.getSeconds(), 59),
    ];
    return line(`QORVEX:SLEEP_SCHEDULE:${fields.join(":")}`);
  },
  happy: line("QORVEX:HAPPY", "happy"),
  angry: line("QORVEX:ANGRY", "warning"),
  instagramDetected: line("QORVEX:INSTAGRAM_DETECTED", "warning"),
  write: line("QORVEX:WRITE"),
  writeStop: line("QORVEX:WRITE_STOP"),
  taskAdded(task: DeviceTask): DeviceCommand {
    return line(`QORVEX:TASK_ADD:${title(task.deviceDisplayTitle)}`, "happy");
  },
  // A deleted task goes out as the bare line first, then as this entry with the task.
  delete(task?: DeviceTask | null): DeviceCommand {
    if (!task) return line("QORVEX:DELETE", "warning");
    return line(`QORVEX:TASK_DELETE:${title(task.deviceDisplayTitle)}`, "warning");
  },
  taskDone(task: DeviceTask): DeviceCommand {
    return line(`QORVEX:TASK_DONE:${title(task.deviceDisplayTitle)}`, "happy");
  },
  focusStart(session: DeviceFocusSession): DeviceCommand {
    const planned = seconds(session.duration);
    const fields = ["QORVEX:FOCUS_START", planned, planned, 0, title(session.deviceDisplayTitleSnapshot), "", 0, 0];
    return line(fields.join(":"), "focus");
  },
  focusTick(remainingSeconds: number, progress: number): DeviceCommand {
    return line(`QORVEX:FOCUS_TICK:${seconds(remainingSeconds)}:${wholePercent(progress)}`, "focus");
  },
  focusPause: line("QORVEX:FOCUS_PAUSE:manual", "paused"),
  focusResume(remainingSeconds: number, progress: number): DeviceCommand {
    return line(`QORVEX:FOCUS_RESUME:${seconds(remainingSeconds)}:${wholePercent(progress)}`, "focus");
  },
  focusCompleted(session: DeviceFocusSession, focusedSeconds: number): DeviceCommand {
    const fields = [taskIdField(session.taskId), seconds(focusedSeconds), count(session.distractionCount), 0];
    return line(`QORVEX:FOCUS_DONE:${fields.join(":")}`, "happy");
  },
  pomodoroFinish(sessionsToday: number): DeviceCommand {
    return line(`QORVEX:POMO_FINISH:${count(sessionsToday)}`, "happy");
  },
  cancelled(taskId?: string | null): DeviceCommand {
    return line(`QORVEX:FOCUS_CANCELLED:${taskIdField(taskId)}`);
  },
  previewIdle: line("QORVEX:PREVIEW:IDLE"),
  previewWrite: line("QORVEX:PREVIEW:WRITE"),
  previewMilestone(n = 3): DeviceCommand {
    return line(`QORVEX:PREVIEW:MILESTONE:${Math.max(1, count(n))}`, "happy");
  },
  previewDone: line("QORVEX:PREVIEW:DONE", "happy"),
  previewDrinkWater: line("QORVEX:PREVIEW:DRINK_WATER", "happy"),
  previewReadBooks: line("QORVEX:PREVIEW:READ_BOOKS", "happy"),
  previewWalking: line("QORVEX:PREVIEW:WALKING", "happy"),
} as const;
