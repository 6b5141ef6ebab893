// What the user is shown of a firmware update, and how far along the update is overall.
// Each running step owns a share of the bar; progress within a step moves inside its share.

export type FirmwareExperience =
  | "deviceDisconnected"
  | "checking"
  | "upToDate"
  | "updateAvailable"
  | "downloading"
  | "verifying"
  | "preparingDevice"
  | "transferring"
  | "installing"
  | "restarting"
  | "reconnecting"
  | "validating"
  | "success"
  | "rolledBack"
  | "networkUnavailable"
  | "unsupportedHardware"
  | "failed";

// While the experience is one of these, an update owns the device and every other feature
// leaves it alone.
const running: ReadonlySet<FirmwareExperience> = new Set([
  "downloading",
  "verifying",
  "preparingDevice",
  "transferring",
  "installing",
  "restarting",
  "reconnecting",
  "validating",
]);

export function isUpdating(state: { experience: FirmwareExperience }): boolean {
  return running.has(state.experience);
}

export function isChecking(state: { experience: FirmwareExperience }): boolean {
  return state.experience === "checking";
}

function unitInterval(value: number | null | undefined, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : fallback;
}

// `phaseProgress`: progress within the current step, 0 to 1; only downloading and
// transferring move with it.
export function progressFraction(experience: FirmwareExperience, phaseProgress: number | null | undefined): number {
  const n = unitInterval(phaseProgress, 0);
  switch (experience) {
    case "downloading":
      return 0.03 * n;
    case "verifying":
      return 0.03;
    case "preparingDevice":
      return 0.04;
    case "transferring":
      return 0.05 + 0.8 * n;
    case "installing":
      return 0.85;
    case "restarting":
      return 0.95;
    case "reconnecting":
      return 0.97;
    case "validating":
      return 0.98;
    case "success":
    case "upToDate":
      return 1;
    default:
      return 0;
  }
}

// Overall progress never goes back during an update; a new check or update starts again at 0.
export function advanceProgress(
  current: number,
  experience: FirmwareExperience,
  phaseProgress: number | null | undefined,
): number {
  return Math.max(unitInterval(current, 0), progressFraction(experience, phaseProgress));
}
