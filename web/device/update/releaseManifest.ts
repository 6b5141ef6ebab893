// What the updater makes of the cloud's release: whether it is one this device may install,
// the manifest the screens show and the compatibility check reads, and the facts the
// download and the begin line need. The release comes from the network, so every field is
// checked before it is used.
import type { DownloadArgs } from "../../core/commands";
import type { FirmwareInfo } from "../deviceInfo";
import type { FirmwarePackage } from "../firmwareHooks";
import type { FirmwareRelease } from "./firmwareReleases";
import type { FirmwareManifest } from "./firmwareStore";
import { FirmwareUpdateError } from "../updateErrors";
import { canInstall, RELEASE_PROTOCOL, releaseSecurityVersion, SUPPORTED_CHIP } from "../updatePolicy";
import { compareFirmwareVersions, parseFirmwareVersion } from "../version";

export const filledText = (value: unknown): value is string => typeof value === "string" && value !== "";
const buildNumber = (value: unknown): value is number => typeof value === "number" && Number.isInteger(value) && value >= 0;

// The release's manifest, or null when it offers nothing. Throws when the release offers an
// update this device cannot take or the cloud's facts do not hold together.
export function eligibleManifest(release: FirmwareRelease, info: FirmwareInfo, desktopVersion: string): FirmwareManifest | null {
  if (release.updateAvailable !== true) return null;
  if (!canInstall(info.protocolVersion, RELEASE_PROTOCOL)) {
    throw new FirmwareUpdateError("unsupportedProtocol", `Protocol ${info.protocolVersion}`);
  }
  const { version, hardwareRevision } = release;
  if (!filledText(version) || !buildNumber(release.buildNumber) || !filledText(hardwareRevision)) {
    throw new FirmwareUpdateError("manifestInvalid", "Cloud release metadata is incomplete.");
  }
  if (hardwareRevision !== info.hardwareModel) {
    throw new FirmwareUpdateError("hardwareMismatch", `Expected ${info.hardwareModel}, got ${hardwareRevision}`);
  }
  const offered = parseFirmwareVersion(version);
  const running = parseFirmwareVersion(info.firmwareVersion);
  if (!offered || !running || compareFirmwareVersions(offered, running) <= 0) {
    throw new FirmwareUpdateError("manifestInvalid", "Cloud marked a non-newer firmware as eligible.");
  }
  return {
    product: "Qorvex",
    hardwareModel: hardwareRevision,
    chip: SUPPORTED_CHIP,
    firmwareVersion: version,
    protocolVersion: RELEASE_PROTOCOL,
    minDesktopVersion: desktopVersion,
    channel: "stable",
    required: typeof release.mandatory === "boolean" ? release.mandatory : null,
    buildId: String(release.buildNumber),
    releaseNotes: Array.isArray(release.releaseNotes) ? release.releaseNotes.filter((line) => typeof line === "string") : [],
  };
}

// The package as the device session installs it and the reports name it.
export interface UpdatePackage extends FirmwarePackage {
  manifest: FirmwareManifest;
  cloud: FirmwarePackage["cloud"] & { installationId: string; fromVersion: string };
}

const incomplete = () => new FirmwareUpdateError("manifestInvalid", "Cloud firmware metadata or signing key is incomplete.");

// The download's arguments and the package's cloud part, from a release the check found
// eligible.
export function downloadPlan(
  release: FirmwareRelease,
  info: FirmwareInfo,
): { request: DownloadArgs; cloud: UpdatePackage["cloud"] } {
  const { version, releaseId, installationId, downloadUrl, size, sha256, signature } = release;
  if (
    !filledText(version) ||
    !buildNumber(release.buildNumber) ||
    !filledText(releaseId) ||
    !filledText(installationId) ||
    !filledText(downloadUrl) ||
    typeof size !== "number" ||
    !Number.isInteger(size) ||
    size <= 0 ||
    !filledText(sha256) ||
    !filledText(signature) ||
    release.hardwareRevision !== info.hardwareModel
  ) {
    throw incomplete();
  }
  const digest = sha256.toLowerCase();
  return {
    request: { url: downloadUrl, expectedSize: size, sha256: digest, signature, version, build: release.buildNumber },
    cloud: {
      releaseId,
      installationId,
      fromVersion: info.firmwareVersion,
      signature,
      sha256: digest,
      size,
      securityVersion: releaseSecurityVersion(release),
    },
  };
}

// The build number of a manifest, or null when its text is not a decimal number.
export function manifestBuild(manifest: FirmwareManifest): number | null {
  return /^[0-9]+$/.test(manifest.buildId) ? Number.parseInt(manifest.buildId, 10) : null;
}
