import { describe, expect, it } from "vitest";
import type { FirmwareInfo } from "./deviceInfo";
import { firmwareInfo } from "./testFirmwareInfo";
import {
  OTA,
  POST_BOOT,
  PROTOCOL_RANGE,
  RELEASE_PROTOCOL,
  canInstall,
  expectedTargetSlot,
  packageIncompatibility,
  postBootDecision,
  releaseSecurityVersion,
  startDecision,
  type PackageIdentity,
  type PostBootDecision,
  type PostBootExpectation,
  type StartDecision,
} from "./updatePolicy";

describe("constants", () => {
  it("match the device protocol", () => {
    expect(OTA.chunkSize).toBe(384);
    expect(POST_BOOT).toEqual({ maximumAttempts: 16, retryDelayMs: 750, deferredPollDelayMs: 3000 });
    expect(PROTOCOL_RANGE).toEqual({ min: 10, max: 11 });
    expect(RELEASE_PROTOCOL).toBe(11);
  });
});

describe("windowSize of OTA", () => {
  it.each<[string, FirmwareInfo | null, number]>([
    ["a device offering the wide window", firmwareInfo({ otaWindow: 1024 }), 1024],
    ["protocol 10", firmwareInfo({ otaWindow: 1024, protocolVersion: 10 }), 384],
    ["another board", firmwareInfo({ otaWindow: 1024, hardwareModel: "esp32s3-lcd" }), 384],
    ["another window", firmwareInfo({ otaWindow: 2048 }), 384],
    ["no window", firmwareInfo({}), 384],
    ["no device information", null, 384],
  ])("%s", (_case, info, size) => {
    expect(OTA.windowSize(info)).toBe(size);
  });
});

describe("canInstall", () => {
  it.each<[number, number, boolean]>([
    [10, 11, true],
    [11, 11, true],
    [9, 11, false],
    [12, 11, false],
    [11, 12, false],
    [10, 10, false],
    [Number.NaN, 11, false],
  ])("device %s, release %s", (device, release, expected) => {
    expect(canInstall(device, release)).toBe(expected);
  });
});

describe("expectedTargetSlot", () => {
  it.each<[string | null, string | null, string | null]>([
    ["ota_0", "ota_1", "ota_1"],
    ["ota_1", "ota_0", "ota_0"],
    ["ota_0", "ota_0", null],
    ["ota_1", "ota_1", null],
    ["factory", "ota_1", null],
    ["ota_0", "ota_2", null],
    [null, "ota_1", null],
    ["ota_0", null, null],
    ["OTA_0", "OTA_1", null],
  ])("active %s, next %s", (active, next, expected) => {
    expect(expectedTargetSlot(active, next)).toBe(expected);
  });
});

describe("startDecision", () => {
  it.each<[string | null | undefined, StartDecision]>([
    [undefined, { kind: "queue" }],
    [null, { kind: "queue" }],
    ["AVAILABLE", { kind: "queue" }],
    ["FAILED", { kind: "queue" }],
    ["ROLLED_BACK", { kind: "queue" }],
    ["QUEUED", { kind: "continueQueued" }],
    ["SUCCESS", { kind: "alreadyCompleted" }],
    ["DOWNLOADING", { kind: "blockedActive", status: "DOWNLOADING" }],
    ["queued", { kind: "blockedActive", status: "queued" }],
    ["", { kind: "blockedActive", status: "" }],
  ])("%s", (status, expected) => {
    expect(startDecision(status)).toEqual(expected);
  });
});

describe("postBootDecision", () => {
  const expected: PostBootExpectation = { version: "1.5.0", build: 42, deviceID: "QX-01", slot: "ota_1" };
  const booted = (fields: Partial<FirmwareInfo>) =>
    firmwareInfo({ firmwareVersion: "1.5.0", buildNumber: 42, activeSlot: "ota_1", bootState: "valid", ...fields });

  it.each<[string, FirmwareInfo, PostBootExpectation, PostBootDecision]>([
    ["the new firmware, valid", booted({}), expected, "accepted"],
    ["boot state in capitals", booted({ bootState: "VALID" }), expected, "accepted"],
    ["pending", booted({ bootState: "pending" }), expected, "waitForValidation"],
    ["PENDING_VERIFY in capitals", booted({ bootState: "PENDING_VERIFY" }), expected, "waitForValidation"],
    ["no boot state", booted({ bootState: null }), expected, "terminalMismatch"],
    ["another boot state", booted({ bootState: "invalid" }), expected, "terminalMismatch"],
    ["the old version", booted({ firmwareVersion: "1.4.0" }), expected, "terminalMismatch"],
    ["another build", booted({ buildNumber: 41 }), expected, "terminalMismatch"],
    ["no build", booted({ buildNumber: null }), expected, "terminalMismatch"],
    ["any build when none is expected", booted({ buildNumber: 7 }), { ...expected, build: null }, "accepted"],
    ["another device", booted({ deviceId: "QX-02" }), expected, "terminalMismatch"],
    ["any device when none is expected", booted({ deviceId: null }), { ...expected, deviceID: null }, "accepted"],
    ["the old slot", booted({ activeSlot: "ota_0" }), expected, "terminalMismatch"],
    ["a mismatch while pending", booted({ activeSlot: "ota_0", bootState: "pending" }), expected, "terminalMismatch"],
  ])("%s", (_case, info, expectation, decision) => {
    expect(postBootDecision(info, expectation)).toBe(decision);
  });
});

describe("releaseSecurityVersion", () => {
  it.each<[string, unknown, number | null]>([
    ["a counter", 3, 3],
    ["zero", 0, 0],
    ["the largest 32-bit counter", 4_294_967_295, 4_294_967_295],
    ["absent", undefined, null],
    ["null", null, null],
    ["beyond 32 bits", 4_294_967_296, null],
    ["negative", -1, null],
    ["a fraction", 1.5, null],
    ["a text", "3", null],
  ])("%s", (_case, securityVersion, expected) => {
    const release = securityVersion === undefined ? { buildNumber: 42 } : { buildNumber: 42, securityVersion };
    if (expected === null) {
      expect(() => releaseSecurityVersion(release)).toThrow(
        expect.objectContaining({ kind: "manifestInvalid", diagnosticCode: "MANIFEST_INVALID" }),
      );
    } else {
      expect(releaseSecurityVersion(release)).toBe(expected);
    }
  });
});

describe("packageIncompatibility", () => {
  const pkg: PackageIdentity = {
    hardwareModel: "esp32s3-amoled-1.64",
    chip: "esp32s3",
    protocolVersion: 11,
    minDesktopVersion: "1.1.4",
  };
  const device = firmwareInfo({});

  it.each<[string, PackageIdentity, FirmwareInfo, string, [string, string] | null]>([
    ["a matching package", pkg, device, "1.1.4", null],
    ["an older device protocol", pkg, firmwareInfo({ protocolVersion: 10 }), "1.1.4", null],
    ["another board", { ...pkg, hardwareModel: "x" }, device, "1.1.4", ["hardwareMismatch", "Expected esp32s3-amoled-1.64, got x"]],
    ["another chip", { ...pkg, chip: "esp32" }, device, "1.1.4", ["manifestInvalid", "Unsupported chip esp32."]],
    ["another protocol", { ...pkg, protocolVersion: 12 }, device, "1.1.4", ["unsupportedProtocol", "Protocol 12"]],
    [
      "a device of another board",
      pkg,
      firmwareInfo({ hardwareModel: "esp32s3-lcd" }),
      "1.1.4",
      ["hardwareMismatch", "Expected esp32s3-amoled-1.64, got esp32s3-lcd"],
    ],
    [
      "a device of another chip",
      pkg,
      firmwareInfo({ chip: "esp32c3" }),
      "1.1.4",
      ["manifestInvalid", "Device chip esp32c3 does not match esp32s3."],
    ],
    ["a device protocol too old", pkg, firmwareInfo({ protocolVersion: 9 }), "1.1.4", ["unsupportedProtocol", "Protocol 9"]],
    ["a newer desktop required", { ...pkg, minDesktopVersion: "1.2.0" }, device, "1.1.4", ["desktopAppTooOld", "1.2.0"]],
    ["an older desktop required", { ...pkg, minDesktopVersion: "1.0.9" }, device, "1.1.4", null],
    ["a minimum that does not parse", { ...pkg, minDesktopVersion: "2.0" }, device, "1.1.4", null],
    ["no minimum", { ...pkg, minDesktopVersion: null }, device, "1.1.4", null],
    ["an own version that does not parse", { ...pkg, minDesktopVersion: "9.0.0" }, device, "dev", null],
    ["the board checked before the chip", { ...pkg, hardwareModel: "x", chip: "y" }, device, "1.1.4", ["hardwareMismatch", "Expected esp32s3-amoled-1.64, got x"]],
  ])("%s", (_case, identity, info, own, expected) => {
    const error = packageIncompatibility(identity, info, own);
    expect(error === null ? null : [error.kind, error.detail]).toEqual(expected);
  });
});
