// What the firmware updater reads of the cloud's answers about releases: the release the
// device should run and the cloud's record of its installation.
import type { CloudAnswer } from "../../shared/feature/firmwareCloud";
import type { FirmwareInstallation } from "./recovery";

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
