// What the firmware updater asks of the cloud about releases: the release the device should
// run, the cloud's record of its installation, and the reports of each step. Every call is
// proved by the device itself through the proof function. The cloud feature provides the
// operations; the updater is handed them, so its tests script the cloud.
import type { FirmwareInfo } from "./deviceInfo";
import type { FirmwareInstallation } from "./recovery";

// The answer to the latest-release request. It comes from the network: the updater checks
// every field it reads, whatever the type says.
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
  latest(info: FirmwareInfo, prove: ProveWithDevice): Promise<FirmwareRelease>;
  installationSnapshot(
    info: FirmwareInfo,
    installationId: string | null,
    prove: ProveWithDevice,
  ): Promise<CloudInstallation | null>;
  prepareReport(report: FirmwareReport, info: FirmwareInfo, prove: ProveWithDevice): Promise<PreparedFirmwareReport>;
  submit(prepared: PreparedFirmwareReport): Promise<void>;
  report(report: FirmwareReport, info: FirmwareInfo, prove: ProveWithDevice): Promise<void>;
}
