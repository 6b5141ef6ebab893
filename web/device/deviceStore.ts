// The device link as every screen reads it: the connection, the port list, one status line
// and the device's information. Only the device session writes it.
import type { SerialPortEntry } from "../core/commands";
import { createStore, type Store } from "../shared/kit/store";
import type { ConnectionState } from "../shared/feature/frameLinks";
import type { DeviceMood } from "./deviceCommands";
import type { FirmwareInfo } from "./deviceInfo";
import type { ConnectionErrorCode } from "./serialErrors";

export type { ConnectionState };

export type SnapshotMood = DeviceMood | "disconnected";
export type DeviceHealth = "unknown" | "ready" | "warning";
export type CloudState = "unknown" | "checking" | "online" | "error" | "offline";
export type MaintenanceResultKey = "testOK" | "testFailed" | "rebootPending" | "rebootOK" | "rebootFailed";

export interface DeviceSnapshot {
  connectionState: ConnectionState;
  // The connected port's label.
  portName: string;
  portPath: string | null;
  mood: SnapshotMood;
  // The last line sent, "not sent: " and a line that was held back, or a label.
  lastCommand: string;
  lastResponse: string;
  // Kept across reconnects.
  deviceId: string | null;
  // 1 while a cue or schedule line is in flight.
  queueDepth: number;
  updatedAt: number;
  firmwareInfo: FirmwareInfo | null;
  deviceHealth: DeviceHealth;
  cloudState: CloudState;
  lastHeartbeatAt: number | null;
  connectionErrorCode: ConnectionErrorCode | null;
  // "unknown", "unavailable", or what the firmware updater last set.
  firmwareEligibility: string;
}

export interface DeviceState {
  snapshot: DeviceSnapshot;
  ports: SerialPortEntry[];
  // "" for none.
  selectedPortPath: string;
  statusMessage: string;
  // A firmware update owns the device: the session sends nothing and connects nowhere.
  firmwareUpdateSuspended: boolean;
  isConnecting: boolean;
  // A USB check or a reboot runs.
  isPerformingMaintenance: boolean;
  maintenanceResultKey: MaintenanceResultKey | null;
  // When an information request last succeeded.
  lastUSBCheckAt: number | null;
  connectionID: number;
  evidence: string;
}

export type DeviceStore = Store<DeviceState>;

export function initialDeviceSnapshot(now: number = Date.now()): DeviceSnapshot {
  return {
    connectionState: "disconnected",
    portName: "Qorvex",
    portPath: null,
    mood: "disconnected",
    lastCommand: "None",
    lastResponse: "None",
    deviceId: null,
    queueDepth: 0,
    updatedAt: now,
    firmwareInfo: null,
    deviceHealth: "unknown",
    cloudState: "unknown",
    lastHeartbeatAt: null,
    connectionErrorCode: null,
    firmwareEligibility: "unknown",
  };
}

export function initialDeviceState(now: number = Date.now()): DeviceState {
  return {
    snapshot: initialDeviceSnapshot(now),
    ports: [],
    selectedPortPath: "",
    statusMessage: "Serial port not connected",
    firmwareUpdateSuspended: false,
    isConnecting: false,
    isPerformingMaintenance: false,
    maintenanceResultKey: null,
    lastUSBCheckAt: null,
    connectionID: 0,
    evidence: "port=none; connection=0",
  };
}

export function createDeviceStore(): DeviceStore {
  return createStore<DeviceState>(() => initialDeviceState());
}

export function isConnected(snapshot: { connectionState: string }): boolean {
  return snapshot.connectionState === "connected";
}

// The browser preview's stand-in device: listed only outside the desktop program, never
// connected on its own (it is not `known`), and answering every line at once without serial
// traffic. The cloud never sees it: it cannot prove itself with the device key.
export const PRACTICE_PORT: Readonly<SerialPortEntry> = { path: "mock://esp32-s3", label: "Qorvex Companion", known: false, score: 0 };

export function isPracticePort(path: string | null | undefined): boolean {
  return path === PRACTICE_PORT.path;
}
