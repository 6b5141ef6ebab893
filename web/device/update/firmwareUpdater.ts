// The firmware updater: decides whether the connected device should get new firmware and
// carries one update from the first question to the cloud until the device runs the new
// image and the cloud has heard so. It owns no transport: the device session reaches the
// device, the release operations the cloud, and `firmware_download` fetches the image. Its
// operations only start work; everything they find out goes into `FirmwareStore`.
import type { PreparedFirmwareReport } from "../../shared/feature/firmwareCloud";
import type { FirmwareInfo } from "../deviceInfo";
import { writeAttemptProfile } from "./attemptProfile";
import { detectRollback, endFailedConfirmation, restartAndReconnect, validateBoot } from "./bootConfirmation";
import { readRelease, type FirmwareRelease } from "./firmwareReleases";
import { loadFirmwareDocuments, recordCheck, type FirmwareManifest } from "./firmwareStore";
import { dismissInterruptedUpdate, recoverInterruptedUpdate } from "./interruptedUpdate";
import { downloadPlan, eligibleManifest, filledText, manifestBuild, type UpdatePackage } from "./releaseManifest";
import { TransferETA } from "./transferEta";
import { FirmwareUpdateError, isConnectionFailure } from "../updateErrors";
import { asDownloadError, asUpdateError } from "./updateFailures";
import { journalOfUpdate, markMayHaveCommitted } from "./updateJournal";
import { isUpdating } from "./updateProgress";
import { canInstall, expectedTargetSlot, OTA, packageIncompatibility, startDecision } from "../updatePolicy";
import { UpdaterCore, type FirmwareUpdaterOptions } from "./updaterCore";

export type { FirmwareUpdaterOptions };

const connectFirstNotice = "Qorvexni USB orqali ulang, keyin yana tekshiring.";

interface CheckResult {
  info: FirmwareInfo;
  release: FirmwareRelease;
  manifest: FirmwareManifest | null;
}

// What an update job knows so far, for ending it when a step fails.
interface UpdateRun {
  before: FirmwareInfo | null;
  identity: { releaseId: string; installationId: string; fromVersion: string } | null;
  journaled: boolean;
  preparedFailed: PreparedFirmwareReport | null;
  transferComplete: boolean;
  portPath: string | null;
}

export class FirmwareUpdater extends UpdaterCore {
  constructor(options: FirmwareUpdaterOptions) {
    super(options);
  }

  // The cloud feature's heartbeat, which the app links in; the post-boot check sends one.
  attachHeartbeat(heartbeat: FirmwareUpdaterOptions["heartbeat"]): void {
    this.heartbeat = heartbeat ?? null;
  }

  init(): void {
    this.store.setState(loadFirmwareDocuments(this.documents));
    this.merge({ checkedAt: this.store.getState().lastFirmwareCheckAt });
  }

  private maintenanceRuns(): boolean {
    return this.device.store.getState().isPerformingMaintenance;
  }

  // ---- the check ----

  private async checkDeviceAndCloud(): Promise<CheckResult> {
    this.merge({ error: null, notice: null, logLines: [] });
    this.device.setFirmwareEligibility("checking");
    this.setStage("checkingDevice", "checking");
    const info = await this.device.requestFirmwareInfo();
    this.merge({ deviceInfo: info });
    this.log(`Device: fw=${info.firmwareVersion}, hw=${info.hardwareModel}, proto=${info.protocolVersion}`);
    const answer = await this.cloud.latest(info, this.prove);
    if (typeof answer !== "object" || answer === null) {
      throw new FirmwareUpdateError("cloudRejected", "INVALID_CLOUD_RESPONSE");
    }
    const release = readRelease(answer);
    const manifest = eligibleManifest(release, info, this.desktopVersion);
    if (manifest) this.log(`Eligible release: fw=${manifest.firmwareVersion}, build=${manifest.buildId}`);
    else this.log("Eligibility: no deliverable release.");
    return { info, release, manifest };
  }

  private applyCheckResult({ release, manifest }: CheckResult): void {
    this.merge({ error: null, release, manifest, checkedAt: Date.now() });
    if (release.updateAvailable === true && manifest) {
      this.setStage("updateAvailable", "updateAvailable");
      this.device.setFirmwareEligibility("updateAvailable");
    } else {
      this.merge({ manifest: null });
      this.setStage("alreadyUpToDate", "upToDate");
      this.device.setFirmwareEligibility("upToDate");
    }
  }

  checkForUpdate(silent = false): void {
    if (this.maintenanceRuns() || this.jobRuns || isUpdating(this.state)) return;
    if (silent && this.outcomeHeld) return;
    this.outcomeHeld = false;
    this.dropPendingConfirmation();
    this.merge({ progress: 0, activeUpdate: null });
    if (!this.connected()) {
      this.merge({ error: null, release: null, manifest: null, notice: silent ? null : connectFirstNotice });
      this.setStage("idle", "deviceDisconnected");
      this.device.setFirmwareEligibility("unavailable");
      return;
    }
    this.runJob(async () => {
      try {
        if (await recoverInterruptedUpdate(this, silent)) return;
        this.merge({ interrupted: false, recoveryBlocked: false, recoveryPaused: false, notice: null });
        const result = await this.checkDeviceAndCloud();
        this.merge({ deviceInfo: result.info, release: result.release, manifest: result.manifest, checkedAt: Date.now() });
        recordCheck(this.store, this.documents, Date.now(), result.info.firmwareVersion);
        this.applyCheckResult(result);
      } catch (failure) {
        const error = asUpdateError(failure);
        this.log(`CHECK WARNING: ${error.detail || error.kind}`);
        this.fail(error);
      }
    });
  }

  // ---- the update ----

  startUpdate(): void {
    if (this.maintenanceRuns() || this.state.interrupted || this.jobRuns || isUpdating(this.state)) return;
    this.dropPendingConfirmation();
    this.outcomeHeld = false;
    this.merge({ notice: null, progress: 0, transferETASeconds: null });
    this.runJob(async () => {
      const run: UpdateRun = {
        before: null,
        identity: null,
        journaled: false,
        preparedFailed: null,
        transferComplete: false,
        portPath: null,
      };
      try {
        await this.update(run);
      } catch (failure) {
        await this.endFailedUpdate(failure, run);
      } finally {
        writeAttemptProfile(this.profile, this.state.experience, this.call);
      }
    });
  }

  private async update(run: UpdateRun): Promise<void> {
    if (this.focusActive()) throw new FirmwareUpdateError("focusSessionActive");
    const checked = await this.checkDeviceAndCloud();
    const { info, release, manifest } = checked;
    run.before = info;
    if (release.updateAvailable !== true || !manifest) {
      this.setStage("alreadyUpToDate", "upToDate");
      this.device.setFirmwareEligibility("upToDate");
      return;
    }
    const { releaseId, installationId } = release;
    if (!filledText(releaseId) || !filledText(installationId)) {
      throw new FirmwareUpdateError("manifestInvalid", "Cloud installation metadata is incomplete.");
    }
    // The journal, the device's post-boot check and the recovery all tell builds apart by
    // their number, and 0 is the number of no build at all.
    const build = manifestBuild(manifest);
    if (build === null || build < 1) {
      throw new FirmwareUpdateError("manifestInvalid", "Cloud release build number must be above 0.");
    }
    this.merge({
      deviceInfo: info,
      release,
      manifest,
      activeUpdate: {
        fromVersion: info.firmwareVersion,
        targetVersion: manifest.firmwareVersion,
        targetBuild: manifest.buildId,
        releaseID: releaseId,
      },
    });
    run.identity = { releaseId, installationId, fromVersion: info.firmwareVersion };

    this.profile = this.newProfile(OTA.windowSize(info));
    if (info.deviceId) this.profile.bind(releaseId, installationId, info.deviceId);

    const decision = startDecision(release.installationStatus);
    if (decision.kind === "blockedActive") throw new FirmwareUpdateError("installationActive", decision.status);
    if (decision.kind === "alreadyCompleted") {
      this.setStage("alreadyUpToDate", "upToDate");
      return;
    }
    // A release that cannot be downloaded and sent as it stands is refused before anything
    // is journaled or reported.
    const plan = downloadPlan(release, info);
    this.journal.save(journalOfUpdate(info, manifest, releaseId, installationId, build));
    run.journaled = true;
    if (decision.kind === "queue") await this.report(run.identity, "QUEUED", info);

    this.setStage("loadingPackage", "downloading", 0);
    const firmwarePackage = await this.download(plan, manifest, run.identity, info);
    const incompatibility = packageIncompatibility(manifest, info, this.desktopVersion);
    if (incompatibility) throw incompatibility;

    const targetSlot = expectedTargetSlot(info.activeSlot, info.nextSlot);
    if (!targetSlot || !canInstall(info.protocolVersion, manifest.protocolVersion)) {
      throw new FirmwareUpdateError("migrationRequired");
    }
    const portPath = this.device.store.getState().snapshot.portPath;
    run.portPath = portPath;
    this.setStage("preparingDevice", "preparingDevice");
    if (portPath === null) throw new FirmwareUpdateError("deviceNotConnected");
    await this.device.prepareFirmwareUpdate();

    await this.report(run.identity, "TRANSFERRING", info);
    await this.report(run.identity, "INSTALLING", info);
    run.preparedFailed = await this.cloud.prepareReport({ ...run.identity, status: "FAILED" }, info, this.prove);
    const preparedRebooting = await this.cloud.prepareReport({ ...run.identity, status: "REBOOTING" }, info, this.prove);

    await this.transfer(firmwarePackage);
    run.transferComplete = true;

    await restartAndReconnect(this, portPath, preparedRebooting);

    this.setStage("validatingBoot", "validating");
    const pending = { before: info, firmwarePackage, release, targetSlot, portPath };
    this.pending = pending;
    if (await validateBoot(this, pending)) this.pending = null;
  }

  private async download(
    plan: ReturnType<typeof downloadPlan>,
    manifest: FirmwareManifest,
    identity: NonNullable<UpdateRun["identity"]>,
    info: FirmwareInfo,
  ): Promise<UpdatePackage> {
    await this.report(identity, "DOWNLOADING", info);
    this.profile?.begin("download");
    const stopProgress = this.listen("firmware://download", (payload) => {
      const { received, total } = (payload ?? {}) as { received?: unknown; total?: unknown };
      const fraction =
        typeof received === "number" && typeof total === "number" && total > 0 ? Math.min(1, received / total) : 0;
      this.setStage("loadingPackage", "downloading", fraction);
    });
    const stopVerifying = this.listen("firmware://verifying", () => {
      this.profile?.end("download");
      this.setStage("validatingPackage", "verifying");
    });
    let path: string;
    try {
      const result = await this.call("firmware_download", { args: plan.request });
      path = result.path;
    } catch (failure) {
      throw asDownloadError(failure);
    } finally {
      stopProgress();
      stopVerifying();
    }
    this.setStage("validatingPackage", "verifying");
    await this.report(identity, "VERIFYING", info);
    return { path, manifest, cloud: plan.cloud };
  }

  private async transfer(firmwarePackage: UpdatePackage): Promise<void> {
    this.setStage("preparingDevice", "preparingDevice");
    const eta = new TransferETA();
    const size = firmwarePackage.cloud.size;
    this.profile?.begin("transfer");
    await this.device.installFirmwareOTA(firmwarePackage, {
      preparing: () => this.setStage("preparingDevice", "preparingDevice"),
      progress: (fraction) => {
        const sent = Math.floor(fraction * size);
        this.merge({ transferETASeconds: eta.update(sent, size, this.monotonic() / 1000) });
        this.profile?.transferred(sent);
        this.setStage("transferring", "transferring", fraction);
      },
      finalizing: () => {
        this.profile?.end("transfer");
        markMayHaveCommitted(this.journal);
        this.setStage("verifying", "installing");
      },
    });
  }

  private async endFailedUpdate(failure: unknown, run: UpdateRun): Promise<void> {
    this.dropPendingConfirmation();
    const error = asUpdateError(failure);
    this.device.resumeAfterFirmwareUpdateFailure();
    let status: "FAILED" | "ROLLED_BACK" = "FAILED";
    let proving = run.before;
    if (run.transferComplete && run.before) {
      const check = await detectRollback(this, run.before, run.portPath);
      if (check.rolledBack && check.info) {
        status = "ROLLED_BACK";
        proving = check.info;
      }
    }
    if (run.journaled && run.identity && proving) await this.reportOutcome(run, status, proving, error);
    this.outcomeHeld = true;
    if (status === "ROLLED_BACK") {
      this.merge({ error });
      this.setStage("rolledBack", "rolledBack");
      this.log(`ROLLBACK: ${error.diagnosticCode}`);
    } else {
      this.fail(error);
    }
  }

  // The final report of a failed update; when the device cannot prove it any more, the
  // "FAILED" report proved before the transfer stands in.
  private async reportOutcome(
    run: UpdateRun,
    status: "FAILED" | "ROLLED_BACK",
    proving: FirmwareInfo,
    error: FirmwareUpdateError,
  ): Promise<void> {
    const identity = run.identity as NonNullable<UpdateRun["identity"]>;
    let lastFailure: unknown;
    try {
      await this.report(identity, status, proving, error.userTitle);
      this.journal.clear();
      return;
    } catch (failure) {
      lastFailure = failure;
    }
    if (status === "FAILED" && run.preparedFailed) {
      try {
        await this.cloud.submit({ ...run.preparedFailed, failureReason: error.userTitle });
        this.journal.clear();
        this.log("CLOUD TERMINAL REPORT: prepared fallback accepted.");
        return;
      } catch (failure) {
        lastFailure = failure;
      }
    }
    this.log(`CLOUD TERMINAL REPORT FAILED: ${asUpdateError(lastFailure).diagnosticCode}`);
  }

  // ---- a deferred confirmation ----

  recheckConfirmation(): void {
    const pending = this.pending;
    if (this.jobRuns || !this.state.confirmationDeferred || !pending) return;
    this.clearRecheck();
    this.merge({ confirmationDeferred: false });
    this.runJob(async () => {
      try {
        if (await validateBoot(this, pending)) this.pending = null;
      } catch (failure) {
        await endFailedConfirmation(this, failure, pending);
      } finally {
        writeAttemptProfile(this.profile, this.state.experience, this.call);
      }
    });
  }


  // ---- the other operations ----

  deviceConnectionChanged(connected: boolean): void {
    if (isUpdating(this.state)) return;
    if (connected) {
      // An outcome that says the device could not be reached is out of date once it is back:
      // the reconnection's check may replace it.
      const unreachable = this.state.stage === "failed" && isConnectionFailure(this.state.error?.kind);
      if (unreachable) {
        this.outcomeHeld = false;
        this.merge({ error: null, notice: null });
      }
      if (unreachable || this.state.experience === "deviceDisconnected") this.setStage("checkingDevice", "checking");
      return;
    }
    // The panel now shows the missing device in place of any outcome.
    this.outcomeHeld = false;
    this.merge({ error: null, notice: null });
    this.setStage("idle", "deviceDisconnected");
  }

  acknowledgeSuccess(): void {
    if (this.state.experience !== "success") return;
    this.outcomeHeld = false;
    this.merge({ activeUpdate: null, release: null, manifest: null, error: null });
    this.setStage("alreadyUpToDate", "upToDate");
  }

  retryInterrupted(): void {
    const { interrupted, recoveryBlocked, recoveryPaused } = this.state;
    if (!interrupted || recoveryBlocked || recoveryPaused || this.jobRuns) return;
    this.outcomeHeld = false;
    this.merge({ interrupted: false });
    this.runJob(async () => {
      try {
        if (!(await recoverInterruptedUpdate(this, false))) return;
        if (this.state.recoveryBlocked || this.state.recoveryPaused) return;
        this.journal.clear();
        this.merge({ interrupted: false });
        const result = await this.checkDeviceAndCloud();
        this.merge({ deviceInfo: result.info, release: result.release, manifest: result.manifest });
        this.applyCheckResult(result);
      } catch {
        this.merge({ recoveryBlocked: true, interrupted: true });
      }
    });
  }

  dismissInterruption(): void {
    if (isUpdating(this.state)) return;
    dismissInterruptedUpdate(this);
  }
}
