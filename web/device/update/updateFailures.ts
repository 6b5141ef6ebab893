// Every failure that reaches the firmware updater ends as a `FirmwareUpdateError`: its own
// errors stay as they are, the cloud's are read by their kind, and anything else is a
// failure of the serial link.
import { isCloudError } from "../../shared/cloudError";
import { toSerialError } from "../serialErrors";
import { FirmwareUpdateError } from "../updateErrors";
import { errorCodes } from "../../core/errorCodes";

export function asUpdateError(failure: unknown): FirmwareUpdateError {
  if (failure instanceof FirmwareUpdateError) return failure;
  if (isCloudError(failure)) {
    switch (failure.kind) {
      case "unavailable":
        return new FirmwareUpdateError("networkUnavailable");
      case "rejected":
        return new FirmwareUpdateError("cloudRejected", failure.code);
      case "credentialMissing":
        return new FirmwareUpdateError("cloudRejected", errorCodes.credentialMissing);
      case "hardwareProofUnavailable":
        return new FirmwareUpdateError("cloudRejected", "HARDWARE_PROOF_UNAVAILABLE");
      case "invalidResponse":
        return new FirmwareUpdateError("cloudRejected", "INVALID_CLOUD_RESPONSE");
    }
  }
  const serial = toSerialError(failure);
  if (serial.code === errorCodes.notConnected) return new FirmwareUpdateError("deviceNotConnected");
  return new FirmwareUpdateError("flashFailed", serial.message);
}

// A failed `firmware_download`, read by the error code its text starts with.
export function asDownloadError(failure: unknown): FirmwareUpdateError {
  const text = typeof failure === "string" ? failure : failure instanceof Error ? failure.message : String(failure);
  if (text.startsWith(errorCodes.network)) return new FirmwareUpdateError("networkUnavailable", text);
  if (text.startsWith(errorCodes.checksumFailed)) return new FirmwareUpdateError("checksumFailed", text);
  if (text.startsWith(errorCodes.manifestInvalid)) return new FirmwareUpdateError("manifestInvalid", text);
  return new FirmwareUpdateError("packageMissing", text);
}
