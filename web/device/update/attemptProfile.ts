// The timing record of one firmware update attempt: how long each stage took on the page's
// monotonic clock and how fast the image went over the link. The orchestrator keeps the one
// of the latest attempt and writes it as a diagnostics document after every job.
import { appVersion, call, sourceCommit, type CallCommand } from "../../core/bridge";
import type { FirmwareExperience } from "./updateProgress";

export type OtaStage =
  | "download"
  | "transfer"
  | "rebootObservation"
  | "reconnect"
  | "validConfirmation"
  | "pendingToValid"
  | "heartbeat";

export const LAST_PROFILE_NAME = "ota-last-profile.json";

const wideWindow = 1024;

export interface ProfileInstallation {
  releaseID: string;
  installationID: string;
  deviceID: string;
}

export interface OtaProfileOptions {
  // Milliseconds on a monotonic clock.
  now?: () => number;
  randomId?: () => string;
  sourceCommit?: string;
  appVersion?: string;
}

// The ids go into a file name.
const bindableId = /^[A-Za-z0-9_-]{1,96}$/;

function bindable(value: unknown): value is string {
  return typeof value === "string" && bindableId.test(value);
}

export class OtaProfile {
  readonly attempt: string;
  readonly started: number;
  private bound: ProfileInstallation | null = null;
  private readonly running = new Map<OtaStage, number>();
  private readonly durations = new Map<OtaStage, number>();
  private acknowledged = 0;
  private readonly now: () => number;
  private readonly sourceCommit: string;
  private readonly appVersion: string;

  constructor(
    readonly windowSize: number,
    options: OtaProfileOptions = {},
  ) {
    this.now = options.now ?? (() => performance.now());
    this.sourceCommit = options.sourceCommit ?? sourceCommit;
    this.appVersion = options.appVersion ?? appVersion;
    this.attempt = (options.randomId ?? (() => crypto.randomUUID()))();
    this.started = this.now();
  }

  get installation(): ProfileInstallation | null {
    return this.bound;
  }

  // Fills the installation once; ids that could not stand in a file name leave it empty.
  bind(releaseID: string, installationID: string, deviceID: string): void {
    if (this.bound || !bindable(releaseID) || !bindable(installationID) || !bindable(deviceID)) return;
    this.bound = { releaseID, installationID, deviceID };
  }

  // A stage that is already running keeps its start.
  begin(stage: OtaStage): void {
    if (!this.running.has(stage)) this.running.set(stage, this.now());
  }

  // Ending a stage that is not running changes nothing.
  end(stage: OtaStage): void {
    const start = this.running.get(stage);
    if (start === undefined) return;
    this.durations.set(stage, this.now() - start);
    this.running.delete(stage);
  }

  // Image bytes the device has acknowledged so far.
  transferred(bytes: number): void {
    if (Number.isFinite(bytes) && bytes >= 0) this.acknowledged = bytes;
  }

  get archiveName(): string | null {
    const bound = this.bound;
    if (!bound) return null;
    return `ota-${bound.releaseID}-${bound.installationID}-${this.attempt}-profile.json`;
  }

  // Running stages are measured up to now and keep running.
  json(outcome: FirmwareExperience): string {
    const now = this.now();
    for (const [stage, start] of this.running) this.durations.set(stage, now - start);
    const transfer = this.durations.get("transfer");
    const bound = this.bound;
    return JSON.stringify(
      {
        schema: 3,
        measurement: "host_monotonic",
        outcome,
        attemptID: this.attempt,
        installation: bound
          ? { releaseID: bound.releaseID, installationID: bound.installationID, deviceID: bound.deviceID }
          : {},
        desktopSourceCommit: this.sourceCommit,
        desktopVersion: this.appVersion,
        platform: "windows",
        transportMode: this.windowSize === wideWindow ? "guarded_1kb_window" : "legacy_384",
        windowSizeBytes: this.windowSize,
        stageMilliseconds: Object.fromEntries(this.durations),
        totalMilliseconds: now - this.started,
        acknowledgedBytes: this.acknowledged,
        // Bytes per millisecond are kilobytes per second.
        transferKBps: transfer !== undefined && transfer > 0 ? this.acknowledged / transfer : null,
      },
      null,
      2,
    );
  }
}

// Writes the profile of the latest attempt, when there is one, as the last profile and under
// its archive name. Nothing waits for the writes and their failures are dropped: a profile
// must never hold up or fail an update. The program refuses names over 160 characters, so a
// long archive name leaves only the last profile.
export function writeAttemptProfile(
  profile: OtaProfile | null,
  outcome: FirmwareExperience,
  callCommand: CallCommand = call,
): void {
  if (!profile) return;
  const content = profile.json(outcome);
  const names = [LAST_PROFILE_NAME];
  const archive = profile.archiveName;
  if (archive !== null) names.push(archive);
  for (const name of names) {
    try {
      callCommand("diagnostics_write", { name, content }).catch(() => undefined);
    } catch {
      // a failed write is only a missing diagnostics file
    }
  }
}
