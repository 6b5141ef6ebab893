// The firmware update as the screens and the other features read it: the updater's step and
// what the user is shown, the release on offer, the update log, and the times of the last
// check and the last confirmed update. Only the firmware updater writes it.
import { documents as pageDocuments, type KvDocumentClient } from "../../core/documents";
import { createStore, type Store } from "../../shared/kit/store";
import type { FirmwareInfo } from "../deviceInfo";
import type { FirmwareRelease } from "./firmwareReleases";
import type { FirmwareUpdateError } from "../updateErrors";
import type { FirmwareExperience } from "./updateProgress";

export type FirmwareStage =
  | "idle"
  | "checkingDevice"
  | "updateAvailable"
  | "alreadyUpToDate"
  | "loadingPackage"
  | "validatingPackage"
  | "preparingDevice"
  | "transferring"
  | "verifying"
  | "rebooting"
  | "reconnecting"
  | "validatingBoot"
  | "completed"
  | "failed"
  | "rolledBack";

// What the updater knows of the release it is about to install.
export interface FirmwareManifest {
  product: "Qorvex";
  hardwareModel: string;
  chip: string;
  firmwareVersion: string;
  protocolVersion: number;
  minDesktopVersion: string;
  channel: "stable";
  required: boolean | null;
  // The build number as decimal text.
  buildId: string;
  releaseNotes: string[];
}

export interface ActiveUpdate {
  fromVersion: string;
  targetVersion: string;
  targetBuild: string;
  releaseID: string;
}

export interface FirmwareState {
  stage: FirmwareStage;
  experience: FirmwareExperience;
  // Overall progress, 0 to 1; never falls during an update.
  progress: number;
  // Progress within the current step (download, transfer), or null.
  phaseProgress: number | null;
  deviceInfo: FirmwareInfo | null;
  manifest: FirmwareManifest | null;
  release: FirmwareRelease | null;
  checkedAt: number | null;
  // The last lines of the update log, for the technical details.
  logLines: string[];
  error: FirmwareUpdateError | null;
  notice: string | null;
  activeUpdate: ActiveUpdate | null;
  transferETASeconds: number | null;
  // The restarted device has not confirmed the new firmware yet; a recheck is pending.
  confirmationDeferred: boolean;
  // An earlier update was found unfinished.
  interrupted: boolean;
  // The unfinished update needs confirmation; a retry is refused meanwhile.
  recoveryBlocked: boolean;
  // The unfinished update's release is no longer rolled out.
  recoveryPaused: boolean;
}

export function initialFirmwareState(): FirmwareState {
  return {
    stage: "idle",
    experience: "deviceDisconnected",
    progress: 0,
    phaseProgress: null,
    deviceInfo: null,
    manifest: null,
    release: null,
    checkedAt: null,
    logLines: [],
    error: null,
    notice: null,
    activeUpdate: null,
    transferETASeconds: null,
    confirmationDeferred: false,
    interrupted: false,
    recoveryBlocked: false,
    recoveryPaused: false,
  };
}

export interface FirmwareStoreState {
  state: FirmwareState;
  lastFirmwareCheckAt: number | null;
  lastKnownDeviceFirmwareVersion: string | null;
  lastFirmwareUpdateAt: number | null;
}

export type FirmwareStore = Store<FirmwareStoreState>;

export function createFirmwareStore(): FirmwareStore {
  return createStore<FirmwareStoreState>(() => ({
    state: initialFirmwareState(),
    lastFirmwareCheckAt: null,
    lastKnownDeviceFirmwareVersion: null,
    lastFirmwareUpdateAt: null,
  }));
}

export const LAST_CHECK_DOCUMENT = "qorvex.native.firmware.lastCheckAt.v1";
export const LAST_KNOWN_VERSION_DOCUMENT = "qorvex.native.firmware.lastKnownVersion.v1";
export const LAST_UPDATE_DOCUMENT = "qorvex.native.firmware.lastUpdateAt.v1";

type Documents = Pick<KvDocumentClient, "load" | "save">;

const finiteNumber = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);
const text = (value: unknown): string | null => (typeof value === "string" ? value : null);

// The three documents; a missing or mistyped one stays null.
export function loadFirmwareDocuments(documents: Documents = pageDocuments): Omit<FirmwareStoreState, "state"> {
  return {
    lastFirmwareCheckAt: documents.load(LAST_CHECK_DOCUMENT, () => null, finiteNumber),
    lastKnownDeviceFirmwareVersion: documents.load(LAST_KNOWN_VERSION_DOCUMENT, () => null, text),
    lastFirmwareUpdateAt: documents.load(LAST_UPDATE_DOCUMENT, () => null, finiteNumber),
  };
}

// Keeps the store field and its document in step.
export function recordCheck(store: FirmwareStore, documents: Documents, at: number, version: string): void {
  store.setState({ lastFirmwareCheckAt: at, lastKnownDeviceFirmwareVersion: version });
  documents.save(LAST_CHECK_DOCUMENT, at);
  documents.save(LAST_KNOWN_VERSION_DOCUMENT, version);
}

export function recordUpdate(store: FirmwareStore, documents: Documents, at: number, version: string): void {
  store.setState({ lastFirmwareUpdateAt: at, lastKnownDeviceFirmwareVersion: version });
  documents.save(LAST_KNOWN_VERSION_DOCUMENT, version);
  documents.save(LAST_UPDATE_DOCUMENT, at);
}
