import { describe, expect, it } from "vitest";
import {
  SerialError,
  connectionErrorCodeOf,
  isLinkFailure,
  isNotConnectedError,
  isOtaBusyError,
  toSerialError,
} from "./serialErrors";

describe("toSerialError", () => {
  it.each<[string, unknown, string, string]>([
    ["a code with a detail", "READ_FAILED: The device is gone", "READ_FAILED", "READ_FAILED: The device is gone"],
    ["a code alone", "NOT_CONNECTED", "NOT_CONNECTED", "NOT_CONNECTED"],
    ["a text without a colon, trimmed", "  port vanished  ", "port vanished", "  port vanished  "],
    ["several colons", "OTA_ACK_timeout: expected=384; confirmed=0", "OTA_ACK_timeout", "OTA_ACK_timeout: expected=384; confirmed=0"],
    ["an empty text", "", "SERIAL_FAILED", ""],
    ["blanks before the colon only", "  : detail", "SERIAL_FAILED", "  : detail"],
    ["an error object", new Error("WRITE_FAILED: Access denied"), "WRITE_FAILED", "WRITE_FAILED: Access denied"],
    ["a number", 7, "7", "7"],
    ["null", null, "null", "null"],
  ])("%s", (_case, value, code, message) => {
    const error = toSerialError(value);
    expect(error).toBeInstanceOf(SerialError);
    expect(error).toBeInstanceOf(Error);
    expect({ code: error.code, message: error.message }).toEqual({ code, message });
  });

  it("returns a SerialError as it is", () => {
    const error = new SerialError("NOT_CONNECTED", "Serial device is not connected.");
    expect(toSerialError(error)).toBe(error);
  });
});

describe("isLinkFailure", () => {
  it.each<[string, boolean]>([
    ["READ_FAILED: The I/O operation has been aborted", true],
    ["NOT_CONNECTED", true],
    ["WRITE_FAILED: Access is denied.", true],
    ["WRITE_FAILED: Invalid serial write result 9.", true],
    ["WRITE_FAILED: Timed out while writing 3/12 bytes.", false],
    ["WRITE_FAILED: Command must be a single line.", false],
    ["OTA_SESSION_BUSY", false],
    ["SERIAL_TASK_FAILED: task panicked", false],
    ["read_failed: lower case is another code", false],
  ])("%s", (text, expected) => {
    expect(isLinkFailure(toSerialError(text))).toBe(expected);
  });
});

describe("code tests", () => {
  it.each<[string, boolean, boolean]>([
    ["NOT_CONNECTED", true, false],
    [" NOT_CONNECTED : stale", true, false],
    ["OTA_SESSION_BUSY", false, true],
    ["READ_FAILED: x", false, false],
  ])("%s", (text, notConnected, otaBusy) => {
    expect(isNotConnectedError(text)).toBe(notConnected);
    expect(isOtaBusyError(new Error(text))).toBe(otaBusy);
  });
});

describe("connectionErrorCodeOf", () => {
  it.each<[unknown, string]>([
    ["NO_PORT_SELECTED", "NO_PORT_SELECTED"],
    ["NOT_CONNECTED", "DEVICE_NOT_CONNECTED"],
    ["EXCLUSIVE_ACCESS_FAILED: the port is in use by another application", "PORT_BUSY"],
    ["OPEN_FAILED: device not found", "SERIAL_CONNECTION_FAILED"],
    ["IDENTIFY_FAILED: Qorvex did not answer the identity handshake.", "SERIAL_CONNECTION_FAILED"],
    ["OTA_SESSION_BUSY", "SERIAL_CONNECTION_FAILED"],
    ["", "SERIAL_CONNECTION_FAILED"],
    [new SerialError("EXCLUSIVE_ACCESS_FAILED", "busy"), "PORT_BUSY"],
  ])("%j", (value, expected) => {
    expect(connectionErrorCodeOf(value)).toBe(expected);
  });
});
