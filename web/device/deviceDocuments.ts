// The device session's two documents: what the screens show of the last device while none is
// connected, and the port the user or the session chose.
import type { KvDocumentClient } from "../core/documents";
import { isRecord } from "../shared/storedValue";
import type { FirmwareInfo } from "./deviceInfo";
import type { DeviceSnapshot } from "./deviceStore";

export const DEVICE_DOCUMENT = "qorvex.native.device.v1";
export const SELECTED_PORT_DOCUMENT = "qorvex.native.device.selectedPort.v1";

type Documents = Pick<KvDocumentClient, "load" | "save">;

export type StoredDevice = Pick<DeviceSnapshot, "deviceId" | "firmwareInfo" | "lastHeartbeatAt">;

function asObject(value: unknown): Record<string, unknown> {
  if (!isRecord(value)) throw new Error("not an object");
  return value;
}

// A field of the wrong type is left at its default; the rest of the document still counts.
export function loadStoredDevice(documents: Documents): StoredDevice {
  const stored = documents.load<Record<string, unknown>>(DEVICE_DOCUMENT, () => ({}), asObject);
  const info = stored.firmwareInfo;
  return {
    deviceId: typeof stored.deviceId === "string" ? stored.deviceId : null,
    firmwareInfo: isRecord(info) ? (info as unknown as FirmwareInfo) : null,
    lastHeartbeatAt: typeof stored.lastHeartbeatAt === "number" ? stored.lastHeartbeatAt : null,
  };
}

export function saveStoredDevice(documents: Documents, snapshot: DeviceSnapshot): void {
  const { deviceId, firmwareInfo, lastHeartbeatAt, portName } = snapshot;
  documents.save(DEVICE_DOCUMENT, { deviceId, firmwareInfo, lastHeartbeatAt, portName });
}

export function loadSelectedPort(documents: Documents): string {
  return documents.load(SELECTED_PORT_DOCUMENT, () => "", (value) => (typeof value === "string" ? value : ""));
}

export function saveSelectedPort(documents: Documents, path: string): void {
  documents.save(SELECTED_PORT_DOCUMENT, path);
}
