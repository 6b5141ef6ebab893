// Every failure that reaches the firmware updater ends as a `FirmwareUpdateError`: its own
// errors stay as they are, the cloud's are read by their kind, and anything else is a
// failure of the serial link.
import { toSerialError } from "./serialErrors";
import { FirmwareUpdateError } from "./updateErrors";

const cloudKinds = ["invalidResponse", "unavailable", "hardwareProofUnavailable", "credentialMissing", "rejected"] as const;
type CloudKind = (typeof cloudKinds)[number];

// The cloud client's error, told by its kind and code rather than its class, so the updater
// does not depend on the cloud feature's module.
function cloudFailure(value: unknown): { kind: CloudKind; code: string } | null {
  if (typeof value !== "object" || value === null || value instanceof FirmwareUpdateError) return null;
  const { kind, code } = value as { kind?: unknown; code?: unknown };
  if (typeof kind !== "string" || !(cloudKinds as readonly string[]).includes(kind)) return null;
  return { kind: kind as CloudKind, code: typeof code === "string" ? code : "" };
}

export function asUpdateError(failure: unknown): FirmwareUpdateError {
  if (failure instanceof FirmwareUpdateError) return failure;
  const cloud = cloudFailure(failure);
  if (cloud) {
    switch (cloud.kind) {
      case "unavailable":
        return new FirmwareUpdateError("networkUnavailable");
      case "rejected":
        return new FirmwareUpdateError("cloudRejected", cloud.code);
      case "credentialMissing":
        return new FirmwareUpdateError("cloudRejected", "CREDENTIAL_MISSING");
      case "hardwareProofUnavailable":
        return new FirmwareUpdateError("cloudRejected", "HARDWARE_PROOF_UNAVAILABLE");
      case "invalidResponse":
        return new FirmwareUpdateError("cloudRejected", "INVALID_CLOUD_RESPONSE");
    }
  }
  const serial = toSerialError(failure);
  if (serial.code === "NOT_CONNECTED") return new FirmwareUpdateError("deviceNotConnected");
  return new FirmwareUpdateError("flashFailed", serial.message);
}
