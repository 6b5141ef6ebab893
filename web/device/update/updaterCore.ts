// What every step of the firmware updater shares: its dependencies, the store it reports
// through, the update log, the one-job rule, the reports to the cloud and the recheck timer
// of a deferred confirmation. The steps live in their own files and reach these through it.
import { call as bridgeCall, appVersion, type CallCommand } from "../../core/bridge";
import { documents as pageDocuments, type KvDocumentClient } from "../../core/documents";
import { CloudError } from "../../shared/cloudError";
import type { FirmwareCloud, FirmwareReport, FirmwareReportStatus } from "../../shared/feature/firmwareCloud";
import { OtaProfile } from "./attemptProfile";
import { on } from "../../core/bridge";
import type { FirmwareInfo } from "../deviceInfo";
import type { DeviceStore } from "../deviceStore";
import { isConnected } from "../deviceStore";
import type { FirmwarePackage, InstallCallbacks } from "../firmwareHooks";
import type { FirmwareRelease } from "./firmwareReleases";
import { createFirmwareStore, type FirmwareStage, type FirmwareState, type FirmwareStore } from "./firmwareStore";
import type { UpdatePackage } from "./releaseManifest";
import { createUpdateJournal, type UpdateJournal } from "./updateJournal";
import { FirmwareUpdateError } from "../updateErrors";
import { advanceProgress, type FirmwareExperience } from "./updateProgress";
import type { OtaSlot } from "../updatePolicy";
import { POST_BOOT } from "../updatePolicy";

// What the updater uses of the device session.
export interface UpdaterDevice {
  readonly store: DeviceStore;
  requestFirmwareInfo(): Promise<FirmwareInfo>;
  requestCloudProof(payload: string): Promise<string>;
  setFirmwareEligibility(value: string): void;
  prepareFirmwareUpdate(): Promise<void>;
  installFirmwareOTA(firmwarePackage: FirmwarePackage, callbacks: InstallCallbacks): Promise<void>;
  closeSerialForFirmwareUpdate(): Promise<void>;
  reconnectAfterFirmwareUpdate(path: string): Promise<boolean>;
  resumeAfterFirmwareUpdateFailure(): void;
  waitForCloudOnline(timeoutMs?: number): Promise<boolean>;
}

// The device heartbeat of the cloud feature: one heartbeat now.
export interface UpdaterHeartbeat {
  sendNow(): Promise<unknown>;
}

// What the app links in from other features.
export interface UpdaterLinks {
  cloud: FirmwareCloud;
  // A focus session is running or paused.
  focusActive: () => boolean;
}

export interface FirmwareUpdaterOptions extends Partial<UpdaterLinks> {
  device: UpdaterDevice;
  store?: FirmwareStore;
  documents?: Pick<KvDocumentClient, "load" | "save">;
  journal?: UpdateJournal;
  heartbeat?: UpdaterHeartbeat | null;
  call?: CallCommand;
  listen?: (name: string, handler: (payload: unknown) => void) => () => void;
  // Milliseconds on the page's monotonic clock.
  monotonic?: () => number;
  desktopVersion?: string;
  newProfile?: (windowSize: number) => OtaProfile;
}

// The update of a restarted device that has not yet confirmed its new firmware.
export interface PendingConfirmation {
  before: FirmwareInfo;
  firmwarePackage: UpdatePackage;
  release: FirmwareRelease;
  targetSlot: OtaSlot;
  portPath: string;
}

const keptLogLines = 180;

const unreachable = () => Promise.reject(new CloudError("unavailable"));

// The cloud until the app links the cloud feature's in: every call fails as out of reach.
const unlinkedCloud: FirmwareCloud = {
  latest: unreachable,
  installationSnapshot: unreachable,
  prepareReport: unreachable,
  submit: unreachable,
  report: unreachable,
};

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export abstract class UpdaterCore {
  readonly store: FirmwareStore;
  readonly device: UpdaterDevice;
  cloud: FirmwareCloud;
  readonly documents: Pick<KvDocumentClient, "load" | "save">;
  readonly journal: UpdateJournal;
  heartbeat: UpdaterHeartbeat | null;
  focusActive: () => boolean;
  readonly call: CallCommand;
  readonly listen: (name: string, handler: (payload: unknown) => void) => () => void;
  readonly monotonic: () => number;
  readonly desktopVersion: string;
  readonly newProfile: (windowSize: number) => OtaProfile;
  profile: OtaProfile | null = null;
  pending: PendingConfirmation | null = null;
  // The outcome of an update that just ended is on screen and the person has not acted on it
  // yet: silent checks leave it there.
  outcomeHeld = false;
  private jobRunning = false;
  private recheckTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(options: FirmwareUpdaterOptions) {
    this.device = options.device;
    this.cloud = options.cloud ?? unlinkedCloud;
    this.store = options.store ?? createFirmwareStore();
    this.documents = options.documents ?? pageDocuments;
    this.journal = options.journal ?? createUpdateJournal();
    this.heartbeat = options.heartbeat ?? null;
    this.focusActive = options.focusActive ?? (() => false);
    this.call = options.call ?? bridgeCall;
    this.listen = options.listen ?? on;
    this.monotonic = options.monotonic ?? (() => performance.now());
    this.desktopVersion = options.desktopVersion ?? appVersion;
    this.newProfile = options.newProfile ?? ((windowSize) => new OtaProfile(windowSize));
  }

  link(links: UpdaterLinks): void {
    this.cloud = links.cloud;
    this.focusActive = links.focusActive;
  }

  // Repeats a deferred post-boot confirmation; the recheck timer calls it.
  abstract recheckConfirmation(): void;

  get state(): FirmwareState {
    return this.store.getState().state;
  }

  merge(fields: Partial<FirmwareState>): void {
    this.store.setState((current) => ({ state: { ...current.state, ...fields } }));
  }

  setStage(stage: FirmwareStage, experience: FirmwareExperience, phaseProgress: number | null = null): void {
    const phase = phaseProgress === null ? null : Math.min(1, Math.max(0, phaseProgress));
    this.merge({ stage, experience, phaseProgress: phase, progress: advanceProgress(this.state.progress, experience, phase) });
  }

  log(line: string): void {
    this.merge({ logLines: [...this.state.logLines, line].slice(-keptLogLines) });
  }

  fail(error: FirmwareUpdateError): void {
    const experience: FirmwareExperience =
      error.kind === "deviceNotConnected"
        ? "deviceDisconnected"
        : error.kind === "hardwareMismatch" || error.kind === "unsupportedProtocol" || error.kind === "migrationRequired"
          ? "unsupportedHardware"
          : error.kind === "networkUnavailable"
            ? "networkUnavailable"
            : "failed";
    this.merge({
      stage: "failed",
      experience,
      error,
      notice: null,
      phaseProgress: null,
      progress: Math.max(0, this.state.progress),
    });
    this.log(`ERROR: ${error.detail || error.kind}`);
    this.device.setFirmwareEligibility("error");
  }

  connected(): boolean {
    return isConnected(this.device.store.getState().snapshot);
  }

  readonly prove = (payload: string): Promise<string> => this.device.requestCloudProof(payload);

  report(
    identity: Omit<FirmwareReport, "status" | "failureReason">,
    status: FirmwareReportStatus,
    info: FirmwareInfo,
    failureReason?: string,
  ): Promise<void> {
    const report: FirmwareReport = { ...identity, status };
    if (failureReason !== undefined) report.failureReason = failureReason;
    return this.cloud.report(report, info, this.prove);
  }

  // One job at a time: a job asked for while another runs is dropped.
  runJob(job: () => Promise<void>): boolean {
    if (this.jobRunning) return false;
    this.jobRunning = true;
    void (async () => {
      try {
        await job();
      } catch {
        // every job ends its own failures in the store
      } finally {
        this.jobRunning = false;
      }
    })();
    return true;
  }

  get jobRuns(): boolean {
    return this.jobRunning;
  }

  scheduleRecheck(): void {
    this.clearRecheck();
    this.recheckTimer = setTimeout(() => {
      this.recheckTimer = null;
      this.recheckConfirmation();
    }, POST_BOOT.deferredPollDelayMs);
  }

  clearRecheck(): void {
    if (this.recheckTimer !== null) clearTimeout(this.recheckTimer);
    this.recheckTimer = null;
  }

  // Forgets a deferred confirmation before a new check or update.
  dropPendingConfirmation(): void {
    this.clearRecheck();
    this.pending = null;
    this.merge({ confirmationDeferred: false });
  }
}
