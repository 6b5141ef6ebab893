// Settling an update that was cut short: the journal the orchestrator keeps from the start
// decision until the cloud has heard the outcome, compared with the device and the cloud's
// installation record on the next check.
import type { FirmwareInfo } from "../deviceInfo";
import { sameOtaState } from "../otaState";
import { isOtaSlot, type OtaSlot } from "../updatePolicy";

export interface FirmwareJournal {
  format: 1;
  installationID: string;
  releaseID: string;
  // The device id.
  serial: string;
  fromVersion: string;
  targetVersion: string;
  targetBuild: number;
  hardware: string;
  fromSlot: OtaSlot;
  targetSlot: OtaSlot;
  // Set once the whole image was acknowledged, just before the end line is sent.
  mayHaveCommitted: boolean;
  dismissed: boolean;
}

// The cloud's view of one installation.
export interface FirmwareInstallation {
  serial: string;
  id: string;
  status: string;
  firmwareRelease: {
    id: string;
    version: string;
    hardwareRevision: string;
    buildNumber: number;
  };
}

export type RecoveryDecision = "wait" | "settled" | "confirmationRequired" | "interrupted";

// Ids, versions and the hardware name end up in file names and cloud paths.
const journalText = /^[A-Za-z0-9_.-]{1,64}$/;

// The journal comes from a stored document, so anything may stand there.
export function validJournal(journal: unknown): journal is FirmwareJournal {
  if (typeof journal !== "object" || journal === null) return false;
  const j = journal as Record<string, unknown>;
  if (j.format !== 1) return false;
  if (typeof j.targetBuild !== "number" || !Number.isFinite(j.targetBuild) || j.targetBuild <= 0) return false;
  if (!isOtaSlot(j.fromSlot) || !isOtaSlot(j.targetSlot) || j.fromSlot === j.targetSlot) return false;
  const texts = [j.installationID, j.releaseID, j.serial, j.fromVersion, j.targetVersion, j.hardware];
  return texts.every((text) => typeof text === "string" && journalText.test(text));
}

function describesThisUpdate(journal: FirmwareJournal, installation: FirmwareInstallation, info: FirmwareInfo): boolean {
  const release = installation.firmwareRelease;
  return (
    info.deviceId === journal.serial &&
    info.hardwareModel === journal.hardware &&
    installation.serial === journal.serial &&
    installation.id === journal.installationID &&
    release.id === journal.releaseID &&
    release.version === journal.targetVersion &&
    release.buildNumber === journal.targetBuild &&
    release.hardwareRevision === journal.hardware
  );
}

function atRest(info: FirmwareInfo): boolean {
  return info.bootState === "valid" && sameOtaState(info.otaState, "IDLE");
}

// What a check does with a journal it finds. "wait": nothing can be concluded yet (or the
// journal belongs to another device or installation); "settled": the outcome is known and
// the journal can go; "confirmationRequired": the new image may be running, so a retry
// must not start by itself; "interrupted": the device is back on the old firmware at rest.
export function recoveryDecision(
  journal: unknown,
  installation: FirmwareInstallation,
  info: FirmwareInfo,
): RecoveryDecision {
  if (!validJournal(journal) || !describesThisUpdate(journal, installation, info)) return "wait";
  const runsTarget =
    info.firmwareVersion === journal.targetVersion &&
    info.buildNumber === journal.targetBuild &&
    info.activeSlot === journal.targetSlot;
  if (runsTarget) return atRest(info) && installation.status === "SUCCESS" ? "settled" : "confirmationRequired";
  const backOnOld = info.firmwareVersion === journal.fromVersion && info.activeSlot === journal.fromSlot;
  if (!backOnOld || !atRest(info) || installation.status === "SUCCESS") return "wait";
  if (installation.status === "ROLLED_BACK") return "settled";
  return journal.mayHaveCommitted ? "confirmationRequired" : "interrupted";
}
