// Lines that make the device react: cues whose reply nobody waits for, the task-write marks,
// the sleep schedule and the habit reminders. None of them throws: a line that cannot go
// out answers false and leaves a "not sent: " trace or a status text.
import { DeviceCommands, type DeviceCommand, type DeviceSleepSchedule, type DeviceTask } from "./deviceCommands";
import { toSerialError } from "./serialErrors";
import type { SessionLink } from "./sessionLink";

export async function sendAsync(session: SessionLink, command: DeviceCommand): Promise<boolean> {
  const notSent = `not sent: ${command.raw}`;
  if (session.suspended()) {
    session.patchDeviceSnapshot({ lastCommand: notSent });
    session.setStatus("Firmware update is using the device");
    return false;
  }
  if (!session.connected()) {
    session.patchDeviceSnapshot({ lastCommand: notSent });
    session.setStatus("Command not sent: device is offline");
    return false;
  }
  session.patchDeviceSnapshot({ queueDepth: 1 });
  try {
    const reply = await session.client.send(command.raw);
    session.patchDeviceSnapshot({
      mood: command.mood,
      lastCommand: command.raw,
      ...(reply === null ? {} : { lastResponse: reply }),
      queueDepth: 0,
    });
    session.setStatus(`Sent ${command.raw}`);
    return true;
  } catch (failure) {
    session.patchDeviceSnapshot({ lastCommand: notSent, queueDepth: 0 });
    session.setStatus(toSerialError(failure).message);
    return false;
  }
}

// The task editor calls this when it opens for a new task.
export function beginTaskWrite(session: SessionLink, focusActive: boolean): boolean {
  if (focusActive || session.taskWrite) return false;
  session.taskWrite = true;
  void sendAsync(session, DeviceCommands.write);
  return true;
}

export function endTaskWrite(session: SessionLink): void {
  if (!session.taskWrite) return;
  session.taskWrite = false;
  void sendAsync(session, DeviceCommands.writeStop);
}

export function completeTaskWrite(session: SessionLink, task: DeviceTask): void {
  endTaskWrite(session);
  void sendAsync(session, DeviceCommands.taskAdded(task));
}

export async function syncSleepSchedule(session: SessionLink, schedule: DeviceSleepSchedule, now: Date): Promise<boolean> {
  if (session.suspended() || !session.connected()) return false;
  const line = DeviceCommands.sleepSchedule(schedule, now).raw;
  const prefix = "QORVEX:SLEEP_OK:";
  session.patchDeviceSnapshot({ queueDepth: 1 });
  let reply: string | null;
  try {
    reply = await session.client.request(line, [prefix], { timeoutMs: 1800 });
  } catch {
    session.patchDeviceSnapshot({ lastCommand: `not sent: ${line}`, queueDepth: 0 });
    return false;
  }
  if (reply === null || !reply.startsWith(prefix)) {
    session.patchDeviceSnapshot({ queueDepth: 0 });
    return false;
  }
  session.patchDeviceSnapshot({ mood: "normal", lastCommand: line, lastResponse: reply, queueDepth: 0 });
  return true;
}

// The device echoes a habit cue without the usual prefix.
const habitCues: Readonly<Record<string, readonly [DeviceCommand, string]>> = {
  drink_water: [DeviceCommands.drinkWater, "command: drink water habit"],
  read_books: [DeviceCommands.readBooks, "command: read books habit"],
  walking: [DeviceCommands.walking, "command: walking habit"],
};

export async function sendHabitReminder(session: SessionLink, habitId: string): Promise<boolean> {
  if (!session.connected() || session.suspended()) return false;
  if (!Object.prototype.hasOwnProperty.call(habitCues, habitId)) return false;
  const [command, echo] = habitCues[habitId];
  const connectionId = session.connectionId();
  let reply: string | null;
  try {
    reply = await session.client.request(command.raw, [echo, "animation queue full"], {
      timeoutMs: 2000,
      expectedConnectionId: connectionId,
    });
  } catch {
    return false;
  }
  if (!session.sameLink(connectionId) || reply === null || !reply.startsWith(echo)) return false;
  session.patchDeviceSnapshot({ lastCommand: command.raw, lastResponse: reply });
  return true;
}
