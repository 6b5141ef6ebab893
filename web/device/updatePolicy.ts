// The rules of a firmware update that do not depend on how it is carried out: which device
// and release may be combined, where the image goes, how a known installation is continued
// and whether a restarted device runs what was sent. Pure functions; no input or output.
import type { FirmwareInfo } from "./deviceInfo";
import { FirmwareUpdateError } from "./updateErrors";
import { compareFirmwareVersions, parseFirmwareVersion } from "./version";

// The only board and chip this desktop program updates.
export const SUPPORTED_BOARD = "esp32s3-amoled-1.64";
export const SUPPORTED_CHIP = "esp32s3";

// Device protocol versions this desktop program can update.
export const PROTOCOL_RANGE = { min: 10, max: 11 } as const;
// Protocol version of the releases this desktop program installs.
export const RELEASE_PROTOCOL = 11;

const wideWindow = 1024;

export const OTA = {
  // Bytes per chunk line.
  chunkSize: 384,
  // Bytes in flight before the device must acknowledge: the wide window only for a device
  // that says it takes one and speaks the release protocol.
  windowSize(info: FirmwareInfo | null | undefined): number {
    const wide =
      !!info &&
      info.hardwareModel === SUPPORTED_BOARD &&
      info.protocolVersion === RELEASE_PROTOCOL &&
      info.otaWindow === wideWindow;
    return wide ? wideWindow : OTA.chunkSize;
  },
} as const;

export const POST_BOOT = {
  // Device information reads after a restart.
  maximumAttempts: 16,
  retryDelayMs: 750,
  // Delay of the recheck while the device has not yet confirmed the new firmware.
  deferredPollDelayMs: 3000,
} as const;

export type OtaSlot = "ota_0" | "ota_1";

export function isOtaSlot(value: unknown): value is OtaSlot {
  return value === "ota_0" || value === "ota_1";
}

export function canInstall(deviceProtocol: number, releaseProtocol: number): boolean {
  return (
    deviceProtocol >= PROTOCOL_RANGE.min &&
    deviceProtocol <= PROTOCOL_RANGE.max &&
    releaseProtocol === RELEASE_PROTOCOL &&
    deviceProtocol <= releaseProtocol
  );
}

// The image goes to the slot the device is not running from, and only when the device
// names both slots consistently.
export function expectedTargetSlot(active: string | null | undefined, next: string | null | undefined): OtaSlot | null {
  if (active === "ota_0" && next === "ota_1") return "ota_1";
  if (active === "ota_1" && next === "ota_0") return "ota_0";
  return null;
}

export type StartDecision =
  | { kind: "queue" }
  | { kind: "continueQueued" }
  | { kind: "alreadyCompleted" }
  // Another installation of this release is under way.
  | { kind: "blockedActive"; status: string };

// What to do with the cloud's installation of the offered release, by its status.
export function startDecision(installationStatus: string | null | undefined): StartDecision {
  switch (installationStatus) {
    case undefined:
    case null:
    case "AVAILABLE":
    case "FAILED":
    case "ROLLED_BACK":
      return { kind: "queue" };
    case "QUEUED":
      return { kind: "continueQueued" };
    case "SUCCESS":
      return { kind: "alreadyCompleted" };
    default:
      return { kind: "blockedActive", status: installationStatus };
  }
}

export interface PostBootExpectation {
  version: string;
  // null: any build is accepted.
  build: number | null;
  // null: any device is accepted.
  deviceID: string | null;
  slot: string | null;
}

export type PostBootDecision = "accepted" | "waitForValidation" | "terminalMismatch";

export function postBootDecision(info: FirmwareInfo, expected: PostBootExpectation): PostBootDecision {
  const mismatch =
    info.firmwareVersion !== expected.version ||
    (expected.build !== null && info.buildNumber !== expected.build) ||
    (expected.deviceID !== null && info.deviceId !== expected.deviceID) ||
    info.activeSlot !== expected.slot;
  if (mismatch) return "terminalMismatch";
  switch (info.bootState?.toLowerCase()) {
    case "valid":
      return "accepted";
    case "pending":
    case "pending_verify":
      return "waitForValidation";
    default:
      return "terminalMismatch";
  }
}

// The device's anti-rollback counter for the image, an unsigned 32-bit number. It comes from
// the release alone: a release without one is refused, since any stand-in could let an older
// image past the device's rollback check or lock a newer one out.
export function releaseSecurityVersion(release: { securityVersion?: unknown }): number {
  const value = release.securityVersion;
  if (typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= 0xffff_ffff) return value;
  throw new FirmwareUpdateError("manifestInvalid", "Cloud firmware metadata or signing key is incomplete.");
}

// What the compatibility check reads of a verified package.
export interface PackageIdentity {
  hardwareModel: string;
  chip: string;
  protocolVersion: number;
  minDesktopVersion: string | null;
}

// The first reason the package must not go to this device from this desktop program, or
// null. Run on a verified package before the device is prepared.
export function packageIncompatibility(
  pkg: PackageIdentity,
  device: Pick<FirmwareInfo, "hardwareModel" | "chip" | "protocolVersion">,
  desktopVersion: string,
): FirmwareUpdateError | null {
  if (pkg.hardwareModel !== SUPPORTED_BOARD) {
    return new FirmwareUpdateError("hardwareMismatch", `Expected ${SUPPORTED_BOARD}, got ${pkg.hardwareModel}`);
  }
  if (pkg.chip !== SUPPORTED_CHIP) return new FirmwareUpdateError("manifestInvalid", `Unsupported chip ${pkg.chip}.`);
  if (pkg.protocolVersion !== RELEASE_PROTOCOL) {
    return new FirmwareUpdateError("unsupportedProtocol", `Protocol ${pkg.protocolVersion}`);
  }
  if (device.hardwareModel !== pkg.hardwareModel) {
    return new FirmwareUpdateError("hardwareMismatch", `Expected ${pkg.hardwareModel}, got ${device.hardwareModel}`);
  }
  if (device.chip !== pkg.chip) {
    return new FirmwareUpdateError("manifestInvalid", `Device chip ${device.chip} does not match ${pkg.chip}.`);
  }
  if (!canInstall(device.protocolVersion, pkg.protocolVersion)) {
    return new FirmwareUpdateError("unsupportedProtocol", `Protocol ${device.protocolVersion}`);
  }
  const required = parseFirmwareVersion(pkg.minDesktopVersion);
  const own = parseFirmwareVersion(desktopVersion);
  if (required && own && compareFirmwareVersions(own, required) < 0) {
    return new FirmwareUpdateError("desktopAppTooOld", pkg.minDesktopVersion ?? "");
  }
  return null;
}
