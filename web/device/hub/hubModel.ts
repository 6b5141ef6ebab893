// What the device hub derives from the two stores on every render: its phase, whether its
// controls are locked, the update's progress, and the texts chosen by rule (the transfer time,
// the primary button, the reboot row). Pure, so each rule is tested without a screen.
import type { DeviceState } from "../deviceStore";
import { isConnected } from "../deviceStore";
import { canReboot, hasCapability } from "../capabilities";
import type { FirmwareState } from "../update/firmwareStore";
import { isChecking, isUpdating } from "../update/updateProgress";

export type HubPhase = "updating" | "reconnecting" | "connecting" | "connected" | "error" | "disconnected";

export interface HubModel {
  phase: HubPhase;
  controlsLocked: boolean;
  // Null draws an indeterminate bar.
  progress: number | null;
  firmwareVersion: string | null;
  deviceID: string | null;
  // Not connected, but a device is remembered.
  historical: boolean;
}

function hubPhase(device: DeviceState, firmware: FirmwareState): HubPhase {
  const state = device.snapshot.connectionState;
  if (isUpdating(firmware) || firmware.confirmationDeferred) return "updating";
  if (state === "reconnecting") return "reconnecting";
  if (device.isConnecting || state === "scanning" || state === "connecting") return "connecting";
  if (state === "connected") return "connected";
  if (state === "error") return "error";
  return "disconnected";
}

function stepProgress(firmware: FirmwareState): number | null {
  const moving = firmware.experience === "downloading" || firmware.experience === "transferring";
  const value = firmware.phaseProgress;
  if (!moving || value === null || !Number.isFinite(value)) return null;
  return Math.min(1, Math.max(0, value));
}

export function hubModel(device: DeviceState, firmware: FirmwareState): HubModel {
  const { snapshot } = device;
  const connected = isConnected(snapshot);
  const linkBusy = ["scanning", "connecting", "reconnecting"].includes(snapshot.connectionState);
  const deviceID = snapshot.firmwareInfo?.deviceId ?? snapshot.deviceId ?? null;
  return {
    phase: hubPhase(device, firmware),
    controlsLocked:
      isUpdating(firmware) ||
      firmware.confirmationDeferred ||
      isChecking(firmware) ||
      device.isConnecting ||
      device.isPerformingMaintenance ||
      linkBusy,
    progress: stepProgress(firmware),
    firmwareVersion: connected ? (snapshot.firmwareInfo?.firmwareVersion ?? null) : null,
    deviceID,
    historical: !connected && deviceID !== null,
  };
}

// The transfer time as a text key and its argument.
export function transferTimeText(etaSeconds: number | null): [key: string, ...args: number[]] {
  if (etaSeconds === null || !Number.isFinite(etaSeconds)) return ["firmware.eta.wait"];
  if (etaSeconds >= 60) return ["firmware.eta.transferMinutes", Math.ceil(etaSeconds / 60)];
  return ["firmware.eta.transferSeconds", Math.max(0, Math.round(etaSeconds))];
}

export function primaryLabelKey(phase: HubPhase, maintenanceRunning: boolean): string {
  switch (phase) {
    case "connected":
      return maintenanceRunning ? "hub.working" : "hub.test";
    case "connecting":
    case "reconnecting":
      return "hub.connectingAction";
    case "error":
      return "hub.retry";
    case "updating":
      return "hub.updateDetails";
    default:
      return "hub.connect";
  }
}

export function statusTitleKey(phase: HubPhase): string {
  return `hub.${phase}Title`;
}

export function statusMessageKey(phase: HubPhase, device: DeviceState): string {
  if (phase === "error" && device.snapshot.connectionErrorCode === "PORT_BUSY") return "hub.portBusy";
  return phase === "reconnecting" ? "hub.connectingMessage" : `hub.${phase}Message`;
}

export interface RebootRow {
  enabled: boolean;
  subtitleKey: string;
}

// `resultKey`: the result of a reboot this hub asked for, if any.
export function rebootRow(device: DeviceState, model: HubModel, focusActive: boolean, resultKey: string | null): RebootRow {
  const connected = isConnected(device.snapshot);
  const info = device.snapshot.firmwareInfo;
  const enabled = canReboot(connected, model.controlsLocked, focusActive, info);
  const subtitleKey =
    resultKey ??
    (!connected
      ? "hub.connectFirst"
      : !hasCapability(info, "reboot")
        ? "hub.rebootUnsupported"
        : focusActive
          ? "hub.focusBusy"
          : model.controlsLocked
            ? "hub.busyHint"
            : enabled
              ? "hub.rebootHint"
              : "hub.rebootUnavailable");
  return { enabled, subtitleKey };
}
