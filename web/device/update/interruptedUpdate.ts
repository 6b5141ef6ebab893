// Settling an update that was cut short, at the start of every check: the journal, the
// device and the cloud's installation record are compared, and an update whose outcome is
// not known takes over the panel instead of a fresh check.
import type { FirmwareInfo } from "../deviceInfo";
import { readInstallation, type CloudInstallation } from "./firmwareReleases";
import type { ActiveUpdate } from "./firmwareStore";
import { recoveryDecision, type FirmwareJournal } from "./recovery";
import { FirmwareUpdateError } from "../updateErrors";
import { isOtaSlot } from "../updatePolicy";
import type { UpdaterCore } from "./updaterCore";

export function activeUpdateOf(journal: FirmwareJournal): ActiveUpdate {
  return {
    fromVersion: journal.fromVersion,
    targetVersion: journal.targetVersion,
    targetBuild: String(journal.targetBuild),
    releaseID: journal.releaseID,
  };
}

// An installation the operator cancelled while the device still runs its old firmware
// leaves no journal behind; it is rebuilt from the record so the interruption is shown.
function journalFromCancelled(record: CloudInstallation, info: FirmwareInfo): FirmwareJournal | null {
  if (record.status !== "FAILED" || record.failureCode !== "USER_CANCELLED_BY_OPERATOR") return null;
  if (record.fromVersion !== info.firmwareVersion || !info.activeSlot || !info.nextSlot) return null;
  const release = record.firmwareRelease;
  return {
    format: 1,
    installationID: record.id,
    releaseID: release.id,
    serial: record.serial,
    fromVersion: record.fromVersion,
    targetVersion: record.toVersion ?? "",
    targetBuild: release.buildNumber,
    hardware: release.hardwareRevision,
    // A slot name the journal cannot hold makes its save refuse it.
    fromSlot: (isOtaSlot(info.activeSlot) ? info.activeSlot : "") as FirmwareJournal["fromSlot"],
    targetSlot: (isOtaSlot(info.nextSlot) ? info.nextSlot : "") as FirmwareJournal["targetSlot"],
    mayHaveCommitted: false,
    dismissed: false,
  };
}

const settledStatuses = ["FAILED", "AVAILABLE", "SUCCESS", "ROLLED_BACK"];

// True when an unfinished update took over the panel.
export async function recoverInterruptedUpdate(core: UpdaterCore, silent: boolean): Promise<boolean> {
  let loaded: FirmwareJournal | null = null;
  try {
    loaded = core.journal.load();
    let journal = loaded;
    const info = await core.device.requestFirmwareInfo();
    const answer = await core.cloud.installationSnapshot(info, journal?.installationID ?? null, core.prove);
    const record = typeof answer === "object" && answer !== null ? readInstallation(answer) : null;
    if (!record) {
      if (journal) throw new FirmwareUpdateError("cloudRejected", "INVALID_CLOUD_RESPONSE");
      return false;
    }
    if (!journal) {
      journal = journalFromCancelled(record, info);
      if (!journal) return false;
      core.journal.save(journal);
    }

    const decision = recoveryDecision(journal, record, info);
    if (decision === "settled") {
      core.journal.clear();
      core.merge({ interrupted: false, activeUpdate: null });
      return false;
    }
    const releaseStatus = record.firmwareRelease.status ?? null;
    core.merge({
      deviceInfo: info,
      activeUpdate: activeUpdateOf(journal),
      error: null,
      release: null,
      manifest: null,
      interrupted: true,
      recoveryBlocked: decision !== "interrupted" || record.status !== "FAILED",
      recoveryPaused: releaseStatus !== "ROLLING_OUT",
    });
    core.setStage("failed", "failed");
    core.log(`RECOVERY: ${record.status}; ${record.failureCode ?? "DESKTOP_PROCESS_INTERRUPTED"}; ${releaseStatus}`);
    if (decision === "interrupted" && !settledStatuses.includes(record.status)) {
      const identity = {
        releaseId: journal.releaseID,
        installationId: journal.installationID,
        fromVersion: journal.fromVersion,
      };
      await core.report(identity, "FAILED", info, "DESKTOP_PROCESS_INTERRUPTED");
      core.merge({ recoveryBlocked: false });
    }
    if (silent && journal.dismissed) {
      core.merge({ interrupted: false });
      core.setStage("idle", "upToDate");
    }
    return true;
  } catch {
    if (!loaded && !core.journal.exists()) return false;
    core.merge({
      interrupted: true,
      recoveryBlocked: true,
      error: null,
      ...(loaded ? { activeUpdate: activeUpdateOf(loaded) } : {}),
    });
    core.setStage("failed", "failed");
    core.log("RECOVERY: confirmation unavailable; no automatic retry.");
    return true;
  }
}

// Hides an interruption the person dismissed; the journal remembers it, so a silent check
// does not show it again. When the journal cannot be saved the interruption stays.
export function dismissInterruptedUpdate(core: UpdaterCore): void {
  try {
    const journal = core.journal.load();
    if (journal) core.journal.save({ ...journal, dismissed: true });
  } catch {
    core.log("RECOVERY: local checkpoint could not be saved.");
    return;
  }
  core.merge({ interrupted: false, activeUpdate: null });
  core.setStage("idle", "upToDate");
}
