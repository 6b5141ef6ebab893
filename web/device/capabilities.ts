// What the connected device can do, read from its information reply.
import type { FirmwareInfo } from "./deviceInfo";
import { sameOtaState } from "./otaState";

export type DeviceCapability = "reboot" | "moments3";

// Names match exactly: the device lists them without blanks.
export function hasCapability(info: FirmwareInfo | null | undefined, name: DeviceCapability): boolean {
  return (info?.capabilities ?? "").split(",").includes(name);
}

// `busy`: a firmware update holds the session, or a maintenance action or a connection
// attempt runs. `focusActive`: a focus session or a task write is under way.
export function canReboot(
  connected: boolean,
  busy: boolean,
  focusActive: boolean,
  info: FirmwareInfo | null | undefined,
): boolean {
  if (!connected || busy || focusActive || !info) return false;
  if (!hasCapability(info, "reboot") || !info.deviceId) return false;
  const bootAtRest = info.bootState === null || info.bootState === "valid";
  const otaAtRest = info.otaState === null || sameOtaState(info.otaState, "idle");
  return bootAtRest && otaAtRest;
}
