// The focus timer's lines in the device's vocabulary, sent through the session, which drops a
// line it cannot send. The app hands these to the timer, which knows nothing of the device.
import type { FocusDeviceLines, FocusLineSession } from "../shared/feature/focusLinks";
import { DeviceCommands, type DeviceCommand, type DeviceFocusSession } from "./deviceCommands";

function deviceFocusSession(session: FocusLineSession): DeviceFocusSession {
  return { ...session, taskId: session.taskID };
}

export function focusDeviceLines(device: { send(command: DeviceCommand): unknown }): FocusDeviceLines {
  const send = (command: DeviceCommand) => void device.send(command);
  return {
    focusStart: (session) => send(DeviceCommands.focusStart(deviceFocusSession(session))),
    focusTick: (remaining, progress) => send(DeviceCommands.focusTick(remaining, progress)),
    focusPause: () => send(DeviceCommands.focusPause),
    focusResume: (remaining, progress) => send(DeviceCommands.focusResume(remaining, progress)),
    focusCompleted: (session, seconds) => send(DeviceCommands.focusCompleted(deviceFocusSession(session), seconds)),
    pomodoroFinish: (sessionsToday) => send(DeviceCommands.pomodoroFinish(sessionsToday)),
    cancelled: (taskId) => send(DeviceCommands.cancelled(taskId)),
  };
}
