// What the device session's operations need of the session itself: its store, its serial
// client and the state checks every exchange makes first. The operations live in their own
// files and are methods of `DeviceSession` only through it.
import type { DeviceSnapshot, DeviceStore } from "./deviceStore";
import type { SerialClient } from "./serialClient";
import { SerialError } from "./serialErrors";
import { errorCodes } from "../core/errorCodes";

export interface SessionLink {
  readonly store: DeviceStore;
  readonly client: SerialClient;
  // True between the write cue and its stop; the idle ping and the reboot stay away.
  taskWrite: boolean;
  connected(): boolean;
  // A firmware update owns the device.
  suspended(): boolean;
  connectionId(): number;
  // Still the link that had this connection id.
  sameLink(connectionId: number): boolean;
  // Merges into the snapshot, stamps `updatedAt` and schedules the snapshot document.
  patchDeviceSnapshot(fields: Partial<DeviceSnapshot>): void;
  setStatus(text: string): void;
}

export function notConnectedError(): SerialError {
  return new SerialError(errorCodes.notConnected, "Serial device is not connected.");
}

export function otaBusyError(message: string): SerialError {
  return new SerialError(errorCodes.otaSessionBusy, message);
}
