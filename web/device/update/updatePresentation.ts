// What the firmware screens show of the update state: the shown phase, its title and
// subtitle keys, the action offered and the step of the four-step journey. Pure; the screens
// call it on every render.
import type { FirmwareState } from "./firmwareStore";
import { isConnectionFailure, type FirmwareUpdateErrorKind } from "../updateErrors";
import { isUpdating, type FirmwareExperience } from "./updateProgress";

export type PresentationAction = "connect" | "check" | "confirm" | "update" | "done";
export type PresentationSeverity = "neutral" | "active" | "pending" | "success" | "failure";

export interface Presentation {
  phase: FirmwareExperience;
  fromVersion: string | null;
  targetVersion: string | null;
  progress: number | null;
  etaSeconds: number | null;
  titleKey: string;
  subtitleKey: string;
  icon: string;
  severity: PresentationSeverity;
  action: PresentationAction | null;
  journeyIndex: number;
}

type Look = Pick<Presentation, "titleKey" | "subtitleKey" | "icon" | "severity" | "action" | "journeyIndex">;

const look = (
  titleKey: string,
  subtitleKey: string,
  icon: string,
  severity: PresentationSeverity,
  action: PresentationAction | null,
  journeyIndex: number,
): Look => ({ titleKey, subtitleKey, icon, severity, action, journeyIndex });

const preparing = look("firmware.journey.preparing", "firmware.progress.subtitle", "download", "active", null, 0);
const transferring = look("firmware.progress.title", "firmware.progress.subtitle", "sync", "active", null, 1);
const restarting = look("firmware.journey.restarting", "firmware.reconnecting.subtitle", "refresh", "active", null, 2);

const looks: Partial<Record<FirmwareExperience, Look>> = {
  deviceDisconnected: look("firmware.disconnected.title", "firmware.disconnected.subtitle", "cable", "neutral", "connect", 0),
  checking: look("firmware.checking.title", "firmware.checking.subtitle", "refresh", "active", null, 0),
  upToDate: look("firmware.upToDate.title", "firmware.upToDate.subtitle", "shield", "neutral", "check", 4),
  updateAvailable: look("firmware.available.title", "firmware.available.subtitle", "download", "active", "update", 0),
  downloading: preparing,
  verifying: preparing,
  preparingDevice: preparing,
  transferring,
  installing: transferring,
  restarting,
  reconnecting: restarting,
  success: look("firmware.success.title", "firmware.success.subtitle", "checkmark", "success", "done", 4),
  rolledBack: look("firmware.rollback.title", "firmware.rollback.message", "undo", "pending", "check", 0),
  networkUnavailable: look("firmware.failure.network.title", "firmware.failure.network.message", "wifiOff", "pending", "check", 0),
  unsupportedHardware: look("firmware.failure.unsupported.title", "firmware.failure.unsupported.message", "info", "neutral", "check", 0),
};

const verificationKinds: ReadonlySet<FirmwareUpdateErrorKind> = new Set(["checksumFailed", "manifestInvalid", "verifyFailed"]);

// An interrupted update is told before the error that ended it.
function failedLook(state: FirmwareState): Look {
  if (state.interrupted) {
    const subtitle = state.recoveryBlocked
      ? "firmware.interrupted.pending"
      : state.recoveryPaused
        ? "firmware.interrupted.paused"
        : "firmware.interrupted.message";
    return look("firmware.interrupted.title", subtitle, "pause", "pending", "check", 0);
  }
  const kind = state.error?.kind;
  if (kind === "focusSessionActive") {
    return look("firmware.failure.focus.title", "firmware.failure.focus.message", "pause", "pending", "check", 0);
  }
  if (kind && verificationKinds.has(kind)) {
    return look("firmware.failure.verification.title", "firmware.failure.verification.message", "shieldError", "failure", "check", 0);
  }
  if (isConnectionFailure(kind)) {
    return look("firmware.failure.connection.title", "firmware.failure.connection.message", "cable", "pending", "check", 0);
  }
  return look("firmware.failure.generic.title", "firmware.failure.install.message", "error", "failure", "check", 0);
}

function lookOf(phase: FirmwareExperience, state: FirmwareState): Look {
  if (phase === "failed") return failedLook(state);
  if (phase === "validating") {
    return state.confirmationDeferred
      ? look("firmware.journey.confirming", "firmware.confirmation.waiting", "shield", "pending", "confirm", 3)
      : look("firmware.journey.confirming", "firmware.validating.subtitle", "shield", "pending", null, 3);
  }
  return looks[phase] ?? failedLook(state);
}

export function presentation(state: FirmwareState, connected: boolean): Presentation {
  // "Up to date" is only true of a device that is there to ask.
  const phase: FirmwareExperience = !connected && state.experience === "upToDate" ? "deviceDisconnected" : state.experience;
  const progress = isUpdating(state)
    ? Math.min(0.99, Math.max(0, Number.isFinite(state.progress) ? state.progress : 0))
    : phase === "success"
      ? 1
      : null;
  return {
    phase,
    fromVersion: state.activeUpdate?.fromVersion ?? state.deviceInfo?.firmwareVersion ?? null,
    targetVersion: state.activeUpdate?.targetVersion ?? state.manifest?.firmwareVersion ?? null,
    progress,
    etaSeconds: phase === "transferring" ? state.transferETASeconds : null,
    ...lookOf(phase, state),
  };
}
