// Firmware and desktop versions: "major.minor.patch", optionally followed by "-" and a
// suffix that takes no part in the comparison.

export interface FirmwareVersion {
  major: number;
  minor: number;
  patch: number;
}

export function parseFirmwareVersion(text: string | null | undefined): FirmwareVersion | null {
  if (typeof text !== "string") return null;
  const core = text.split("-", 1)[0];
  const parts = core.split(".");
  if (parts.length !== 3 || !parts.every((part) => /^[0-9]+$/.test(part))) return null;
  const [major, minor, patch] = parts.map((part) => Number.parseInt(part, 10));
  return { major, minor, patch };
}

// Negative when a is older than b, positive when newer, zero when the same.
export function compareFirmwareVersions(a: FirmwareVersion, b: FirmwareVersion): number {
  return a.major - b.major || a.minor - b.minor || a.patch - b.patch;
}
