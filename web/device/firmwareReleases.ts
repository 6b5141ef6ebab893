// What the firmware updater asks of the cloud about releases: the release the device should
// run, the cloud's record of its installation, and the reports of each step. Every call is
// proved by the device itself through the proof function. The cloud feature provides the
// operations; the updater is handed them, so its tests script the cloud.
import type { FirmwareInfo } from "./deviceInfo";
import type { FirmwareInstallation } from "./recovery";

// An answer of the cloud as received: the updater reads and checks the members it needs.
export type CloudAnswer = Readonly<Record<string, unknown>>;

// The members of the latest-release answer the updater uses, each of its type or absent.
export interface FirmwareRelease {
  updateAvailable?: boolean | null;
  version?: string | null;
  buildNumber?: number | null;
  hardwareRevision?: string | null;
  mandatory?: boolean | null;
  releaseNotes?: string[] | null;
  releaseId?: string | null;
  installationId?: string | null;
  downloadUrl?: string | null;
  size?: number | null;
  sha256?: string | null;
  signature?: string | null;
  securityVersion?: number | null;
  installationStatus?: string | null;
}

// The cloud's record of one installation, as the installation-record request answers it.
export interface CloudInstallation extends FirmwareInstallation {
  failureCode?: string | null;
  fromVersion?: string | null;
  toVersion?: string | null;
  firmwareRelease: FirmwareInstallation["firmwareRelease"] & { status?: string | null };
}

export type InstallationStatus =
  | "AVAILABLE"
  | "QUEUED"
  | "DOWNLOADING"
  | "VERIFYING"
  | "TRANSFERRING"
  | "INSTALLING"
  | "REBOOTING"
  | "VALIDATING"
  | "SUCCESS"
  | "FAILED"
  | "ROLLED_BACK";

export interface FirmwareReport {
  releaseId: string;
  installationId: string;
  status: InstallationStatus;
  // The firmware version the device had before the update.
  fromVersion: string;
  failureReason?: string;
}

// A report proved at one moment, to be submitted later (while the device cannot prove).
export interface PreparedFirmwareReport extends FirmwareReport {
  serial: string;
  timestamp: string;
  proof: string;
}

// Sends the proof text to the device and returns its 64 lower-case hex digits.
export type ProveWithDevice = (payload: string) => Promise<string>;

export interface FirmwareReleaseOperations {
  latest(info: FirmwareInfo, prove: ProveWithDevice): Promise<CloudAnswer>;
  installationSnapshot(info: FirmwareInfo, installationId: string | null, prove: ProveWithDevice): Promise<CloudAnswer | null>;
  prepareReport(report: FirmwareReport, info: FirmwareInfo, prove: ProveWithDevice): Promise<PreparedFirmwareReport>;
  submit(prepared: PreparedFirmwareReport): Promise<void>;
  report(report: FirmwareReport, info: FirmwareInfo, prove: ProveWithDevice): Promise<void>;
}

const texts = ["version", "hardwareRevision", "releaseId", "installationId", "downloadUrl", "sha256", "signature", "installationStatus"] as const;
const numbers = ["buildNumber", "size", "securityVersion"] as const;

// The release as the updater reads it: a member of the wrong type counts as absent.
export function readRelease(answer: CloudAnswer): FirmwareRelease {
  const release: FirmwareRelease = {};
  for (const key of texts) if (typeof answer[key] === "string") release[key] = answer[key] as string;
  for (const key of numbers) if (typeof answer[key] === "number") release[key] = answer[key] as number;
  if (typeof answer.updateAvailable === "boolean") release.updateAvailable = answer.updateAvailable;
  if (typeof answer.mandatory === "boolean") release.mandatory = answer.mandatory;
  if (Array.isArray(answer.releaseNotes)) {
    release.releaseNotes = answer.releaseNotes.filter((line): line is string => typeof line === "string");
  }
  return release;
}

const optionalText = (value: unknown): string | null => (typeof value === "string" ? value : null);

// The installation record, or null when the answer is not one: the fields recovery compares
// must all be there and of their type.
export function readInstallation(answer: CloudAnswer): CloudInstallation | null {
  const release = answer.firmwareRelease;
  if (typeof release !== "object" || release === null) return null;
  const r = release as Record<string, unknown>;
  const { id, serial, status } = answer;
  if (typeof id !== "string" || typeof serial !== "string" || typeof status !== "string") return null;
  if (typeof r.id !== "string" || typeof r.version !== "string" || typeof r.hardwareRevision !== "string") return null;
  if (typeof r.buildNumber !== "number") return null;
  return {
    id,
    serial,
    status,
    failureCode: optionalText(answer.failureCode),
    fromVersion: optionalText(answer.fromVersion),
    toVersion: optionalText(answer.toVersion),
    firmwareRelease: {
      id: r.id,
      version: r.version,
      buildNumber: r.buildNumber,
      hardwareRevision: r.hardwareRevision,
      status: optionalText(r.status),
    },
  };
}
