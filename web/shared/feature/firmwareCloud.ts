// What the device feature's firmware updater asks of the cloud feature about releases: the
// release the device should run, the cloud's record of its installation, and the reports of
// each step. Every call carries a proof the device itself computed. The cloud feature provides
// the operations and the app hands them to the updater, so the updater's tests script the cloud.

// Gives the device's proof over a payload: 64 lower-case hexadecimal digits.
export type ProofFunction = (payload: string) => Promise<string>;

export interface SignedCall {
  timestamp: string;
  proof: string;
}

// What the operations read of the device's information record.
export interface FirmwareDeviceFacts {
  deviceId?: string | null;
  firmwareVersion?: string | null;
  hardwareModel?: string | null;
}

export type FirmwareReportStatus =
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
  status: FirmwareReportStatus;
  // The firmware version the device had before the update.
  fromVersion: string;
  failureReason?: string;
}

// A report signed while the device still answers, to be sent when it may not.
export interface PreparedFirmwareReport extends FirmwareReport, SignedCall {
  serial: string;
}

// An answer of the cloud as received: the updater reads and checks the members it needs.
export type CloudAnswer = Readonly<Record<string, unknown>>;

export interface FirmwareCloud {
  latest(info: FirmwareDeviceFacts, prove: ProofFunction): Promise<CloudAnswer>;
  installationSnapshot(info: FirmwareDeviceFacts, installationId: string | null, prove: ProofFunction): Promise<CloudAnswer | null>;
  prepareReport(report: FirmwareReport, info: FirmwareDeviceFacts, prove: ProofFunction): Promise<PreparedFirmwareReport>;
  submit(prepared: PreparedFirmwareReport): Promise<void>;
  report(report: FirmwareReport, info: FirmwareDeviceFacts, prove: ProofFunction): Promise<void>;
}
