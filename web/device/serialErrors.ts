// Every failure of a serial command reaches the device code as a `SerialError` whose code
// is the command error's code, so callers branch on codes, never on texts.
import { errorCode, errorText } from "../core/bridge";
import { errorCodes } from "../core/errorCodes";

export class SerialError extends Error {
  override readonly name = "SerialError";

  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

export function toSerialError(value: unknown): SerialError {
  if (value instanceof SerialError) return value;
  return new SerialError(errorCode(value) || "SERIAL_FAILED", errorText(value));
}

export function isNotConnectedError(value: unknown): boolean {
  return toSerialError(value).code === errorCodes.notConnected;
}

export function isOtaBusyError(value: unknown): boolean {
  return toSerialError(value).code === errorCodes.otaSessionBusy;
}

// The link is gone: a failed read, a port that closed or a connection id that is no longer
// current. A write that timed out or a line refused as multi-line leave the link as it was.
export function isLinkFailure(error: SerialError): boolean {
  switch (error.code) {
    case errorCodes.readFailed:
    case errorCodes.notConnected:
      return true;
    case errorCodes.writeFailed:
      return !error.message.includes("Timed out") && !error.message.includes("single line");
    default:
      return false;
  }
}

export type ConnectionErrorCode = "NO_PORT_SELECTED" | "DEVICE_NOT_CONNECTED" | "PORT_BUSY" | "SERIAL_CONNECTION_FAILED";

// What the device screens show after a failed connect; "PORT_BUSY" means another program
// holds the port.
export function connectionErrorCodeOf(value: unknown): ConnectionErrorCode {
  switch (toSerialError(value).code) {
    case "NO_PORT_SELECTED":
      return "NO_PORT_SELECTED";
    case errorCodes.notConnected:
      return "DEVICE_NOT_CONNECTED";
    case errorCodes.exclusiveAccessFailed:
      return "PORT_BUSY";
    default:
      return "SERIAL_CONNECTION_FAILED";
  }
}
