// After the image is sent: letting the device restart, finding it again, asking it what it
// runs until it has made up its mind, and telling a confirmed update from one the device
// rolled back.
import type { PreparedFirmwareReport } from "../../shared/feature/firmwareCloud";
import type { FirmwareInfo } from "../deviceInfo";
import { isOtaBusyError } from "../serialErrors";
import { recordUpdate } from "./firmwareStore";
import { manifestBuild } from "./releaseManifest";
import { FirmwareUpdateError } from "../updateErrors";
import { asUpdateError } from "./updateFailures";
import { POST_BOOT, postBootDecision, type PostBootExpectation } from "../updatePolicy";
import { sleep, type PendingConfirmation, type UpdaterCore } from "./updaterCore";

const rebootObservationMs = 1800;
const reconnectAttempts = 6;
const reconnectPauseMs = 850;

export function bootValid(info: FirmwareInfo): boolean {
  return info.bootState?.toLowerCase() === "valid";
}

export async function reconnectAfterReboot(core: UpdaterCore, portPath: string): Promise<boolean> {
  for (let attempt = 1; attempt <= reconnectAttempts; attempt += 1) {
    core.log(`Reconnect attempt ${attempt}.`);
    if (await core.device.reconnectAfterFirmwareUpdate(portPath).catch(() => false)) return true;
    await sleep(reconnectPauseMs);
  }
  return false;
}

// Sends the prepared "REBOOTING" report, closes the port for the device's restart, waits for it
// and finds the device again. Throws when it does not come back. The device stays reserved
// from the transfer until the port is closed here.
export async function restartAndReconnect(
  core: UpdaterCore,
  portPath: string,
  preparedRebooting: PreparedFirmwareReport,
): Promise<void> {
  core.profile?.begin("rebootObservation");
  await core.cloud.submit(preparedRebooting).catch(() => undefined);
  core.setStage("rebooting", "restarting");
  await core.device.closeSerialForFirmwareUpdate();
  await sleep(rebootObservationMs);
  core.profile?.end("rebootObservation");
  core.setStage("reconnecting", "reconnecting");
  core.profile?.begin("reconnect");
  const back = await reconnectAfterReboot(core, portPath);
  core.profile?.end("reconnect");
  if (!back) throw new FirmwareUpdateError("reconnectFailed");
}

// Reads the device information until it settles. Without an expectation the first answer
// is it; with one, a device still validating its new image is asked again, and after the
// last attempt its pending answer stands.
export async function confirmFirmwareInfo(core: UpdaterCore, expected: PostBootExpectation | null): Promise<FirmwareInfo> {
  let pending: FirmwareInfo | null = null;
  let lastFailure: unknown = null;
  for (let attempt = 1; attempt <= POST_BOOT.maximumAttempts; attempt += 1) {
    core.log(`Firmware info confirm attempt ${attempt}.`);
    try {
      const info = await core.device.requestFirmwareInfo();
      if (!expected) return info;
      const decision = postBootDecision(info, expected);
      if (decision === "accepted") {
        core.profile?.end("pendingToValid");
        return info;
      }
      if (decision === "terminalMismatch") return info;
      core.profile?.begin("pendingToValid");
      pending = info;
      core.log(`Firmware boot confirmation pending; bounded wait ${attempt}/${POST_BOOT.maximumAttempts}.`);
    } catch (failure) {
      lastFailure = failure;
    }
    if (attempt < POST_BOOT.maximumAttempts) await sleep(POST_BOOT.retryDelayMs);
  }
  if (pending) return pending;
  throw lastFailure ?? new FirmwareUpdateError("deviceInfoUnavailable");
}

export interface RollbackCheck {
  rolledBack: boolean;
  // The information read for the check, when the device answered.
  info: FirmwareInfo | null;
}

// The device rolled back when it runs, at rest, exactly what it ran before the update.
export async function detectRollback(core: UpdaterCore, before: FirmwareInfo, portPath: string | null): Promise<RollbackCheck> {
  try {
    if (!core.connected() && (portPath === null || !(await reconnectAfterReboot(core, portPath)))) {
      return { rolledBack: false, info: null };
    }
    const info = await confirmFirmwareInfo(core, null);
    const rolledBack =
      info.firmwareVersion === before.firmwareVersion &&
      info.build === before.build &&
      info.deviceId === before.deviceId &&
      info.activeSlot === before.activeSlot &&
      bootValid(info);
    return { rolledBack, info };
  } catch {
    return { rolledBack: false, info: null };
  }
}

function mismatch(detail: string): FirmwareUpdateError {
  return new FirmwareUpdateError("versionConfirmFailed", detail);
}

// True when the validation completed; false when the device has not confirmed its new
// image yet and a recheck is scheduled. Throws when the device does not run what was sent.
export async function validateBoot(core: UpdaterCore, pending: PendingConfirmation): Promise<boolean> {
  const { before, firmwarePackage, targetSlot } = pending;
  const { manifest, cloud } = firmwarePackage;
  const build = manifestBuild(manifest);
  const expected: PostBootExpectation = {
    version: manifest.firmwareVersion,
    build,
    deviceID: before.deviceId,
    slot: targetSlot,
  };
  core.profile?.begin("validConfirmation");
  const info = await confirmFirmwareInfo(core, expected);
  if (postBootDecision(info, expected) === "waitForValidation") {
    core.merge({ deviceInfo: info, confirmationDeferred: true, error: null });
    core.scheduleRecheck();
    return false;
  }
  core.profile?.end("validConfirmation");
  const identity = { releaseId: cloud.releaseId, installationId: cloud.installationId, fromVersion: cloud.fromVersion };
  await core.report(identity, "VALIDATING", info).catch(() => undefined);

  if (info.firmwareVersion !== manifest.firmwareVersion) {
    throw mismatch(`Expected ${manifest.firmwareVersion}, got ${info.firmwareVersion}`);
  }
  if (build !== null && info.buildNumber !== build) {
    throw mismatch(`Expected build ${build}, got ${info.buildNumber ?? "none"}`);
  }
  if (info.deviceId !== before.deviceId) {
    throw mismatch(`Expected ${before.deviceId ?? "none"}, got ${info.deviceId ?? "none"}`);
  }
  if (info.activeSlot !== targetSlot || !bootValid(info)) {
    throw mismatch(`Expected valid A/B slot, got ${info.activeSlot ?? "unknown"} / ${info.bootState ?? "unknown"}`);
  }

  core.merge({ deviceInfo: info, release: pending.release, manifest });
  recordUpdate(core.store, core.documents, Date.now(), info.firmwareVersion);

  // The update counts only once the cloud has heard the restarted device itself. The
  // reconnection released the device and started a new heartbeat loop, so this one goes out
  // on the new connection.
  core.profile?.begin("heartbeat");
  await core.heartbeat?.sendNow();
  if (!(await core.device.waitForCloudOnline())) throw mismatch("Expected authenticated heartbeat, got not accepted");
  core.profile?.end("heartbeat");
  core.device.setFirmwareEligibility("upToDate");
  core.setStage("completed", "success", 1);
  core.outcomeHeld = true;

  try {
    await core.report(identity, "SUCCESS", info);
    core.journal.clear();
  } catch {
    core.log("RECOVERY: successful boot awaits cloud confirmation.");
  }
  core.merge({ confirmationDeferred: false });
  core.clearRecheck();
  return true;
}

// Ends a confirmation that failed: a device out of reach or busy is asked again later;
// otherwise the outcome, a rollback or a failure, is shown and reported.
export async function endFailedConfirmation(core: UpdaterCore, failure: unknown, pending: PendingConfirmation): Promise<void> {
  const error = asUpdateError(failure);
  if (error.kind === "deviceNotConnected" || error.kind === "deviceInfoUnavailable" || isOtaBusyError(failure)) {
    core.merge({ confirmationDeferred: true });
    core.log(`BOOT_CONFIRM_QUERY_DEFERRED: ${error.diagnosticCode}`);
    core.scheduleRecheck();
    return;
  }
  const check = await detectRollback(core, pending.before, pending.portPath);
  core.outcomeHeld = true;
  if (check.rolledBack && check.info) {
    core.merge({ deviceInfo: check.info, error });
    core.setStage("rolledBack", "rolledBack");
  } else {
    core.fail(error);
  }
  const { cloud } = pending.firmwarePackage;
  const identity = { releaseId: cloud.releaseId, installationId: cloud.installationId, fromVersion: cloud.fromVersion };
  const status = check.rolledBack ? "ROLLED_BACK" : "FAILED";
  await core.report(identity, status, check.info ?? pending.before, error.userTitle).catch(() => undefined);
  core.pending = null;
}
