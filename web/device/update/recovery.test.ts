import { describe, expect, it } from "vitest";
import type { FirmwareInfo } from "../deviceInfo";
import { firmwareInfo } from "../testFirmwareInfo";
import { recoveryDecision, validJournal, type FirmwareInstallation, type RecoveryDecision } from "./recovery";
import { journal } from "./testJournal";

describe("validJournal", () => {
  it.each<[string, unknown, boolean]>([
    ["a complete journal", journal, true],
    ["64-character texts", { ...journal, serial: "a".repeat(64) }, true],
    ["absent", undefined, false],
    ["null", null, false],
    ["a text", "journal", false],
    ["format 2", { ...journal, format: 2 }, false],
    ["a 65-character serial", { ...journal, serial: "a".repeat(65) }, false],
    ["an empty release id", { ...journal, releaseID: "" }, false],
    ["a version holding a blank", { ...journal, targetVersion: "1.5.0 beta" }, false],
    ["a version holding +", { ...journal, fromVersion: "1.4.0+7" }, false],
    ["a path in the installation id", { ...journal, installationID: "../x" }, false],
    ["a number as hardware", { ...journal, hardware: 7 }, false],
    ["targetBuild 0", { ...journal, targetBuild: 0 }, false],
    ["targetBuild as text", { ...journal, targetBuild: "42" }, false],
    ["targetBuild not finite", { ...journal, targetBuild: Number.POSITIVE_INFINITY }, false],
    ["slots ota_1 and ota_1", { ...journal, fromSlot: "ota_1", targetSlot: "ota_1" }, false],
    ["a factory slot", { ...journal, fromSlot: "factory" }, false],
    ["slots in capitals", { ...journal, fromSlot: "OTA_0", targetSlot: "OTA_1" }, false],
  ])("%s", (_case, value, expected) => {
    expect(validJournal(value)).toBe(expected);
  });
});

describe("recoveryDecision", () => {
  const record = (status: string, release: Partial<FirmwareInstallation["firmwareRelease"]> = {}): FirmwareInstallation => ({
    serial: "QX-01",
    id: "inst-7",
    status,
    firmwareRelease: { id: "rel_1.5.0", version: "1.5.0", hardwareRevision: "esp32s3-amoled-1.64", buildNumber: 42, ...release },
  });
  const oldAtRest = firmwareInfo({ firmwareVersion: "1.4.0", buildNumber: 41, activeSlot: "ota_0", bootState: "valid", otaState: "IDLE" });
  const target = firmwareInfo({ firmwareVersion: "1.5.0", buildNumber: 42, activeSlot: "ota_1", bootState: "valid", otaState: "IDLE" });
  const committed = { ...journal, mayHaveCommitted: true };

  it.each<[string, unknown, FirmwareInstallation, FirmwareInfo, RecoveryDecision]>([
    // Rule 1: not this update.
    ["an invalid journal", { ...journal, format: 2 }, record("SUCCESS"), target, "wait"],
    ["another device", journal, record("SUCCESS"), { ...target, deviceId: "QX-02" }, "wait"],
    ["another board", journal, record("SUCCESS"), { ...target, hardwareModel: "esp32s3-lcd" }, "wait"],
    ["a record of another device", journal, { ...record("SUCCESS"), serial: "QX-02" }, target, "wait"],
    ["another installation", journal, { ...record("SUCCESS"), id: "inst-8" }, target, "wait"],
    ["another release", journal, record("SUCCESS", { id: "rel_2" }), target, "wait"],
    ["another release version", journal, record("SUCCESS", { version: "1.5.1" }), target, "wait"],
    ["another release build", journal, record("SUCCESS", { buildNumber: 43 }), target, "wait"],
    ["another release board", journal, record("SUCCESS", { hardwareRevision: "x" }), target, "wait"],
    // Rules 2 and 3: the device runs the target.
    ["the target at rest, cloud success", journal, record("SUCCESS"), target, "settled"],
    ["the target with otaState idle in lower case", journal, record("SUCCESS"), { ...target, otaState: "idle" }, "settled"],
    ["the target, cloud still validating", journal, record("VALIDATING"), target, "confirmationRequired"],
    ["the target pending", journal, record("SUCCESS"), { ...target, bootState: "pending_verify" }, "confirmationRequired"],
    ["the target with boot state VALID", journal, record("SUCCESS"), { ...target, bootState: "VALID" }, "confirmationRequired"],
    ["the target busy", journal, record("SUCCESS"), { ...target, otaState: "RECEIVING" }, "confirmationRequired"],
    ["the target without otaState", journal, record("SUCCESS"), { ...target, otaState: null }, "confirmationRequired"],
    // Rule 4: neither the target nor the old firmware at rest.
    ["the target version on the old slot", journal, record("FAILED"), { ...target, activeSlot: "ota_0" }, "wait"],
    ["a third version", journal, record("FAILED"), { ...oldAtRest, firmwareVersion: "1.3.0" }, "wait"],
    ["the old firmware pending", journal, record("FAILED"), { ...oldAtRest, bootState: "pending" }, "wait"],
    ["the old firmware busy", journal, record("FAILED"), { ...oldAtRest, otaState: "RECEIVING" }, "wait"],
    ["the old firmware, cloud success", journal, record("SUCCESS"), oldAtRest, "wait"],
    // Rules 5 to 7: back on the old firmware at rest.
    ["rolled back", journal, record("ROLLED_BACK"), oldAtRest, "settled"],
    ["rolled back, otaState idle in lower case", journal, record("ROLLED_BACK"), { ...oldAtRest, otaState: "idle" }, "settled"],
    ["cut short after the whole image went over", committed, record("TRANSFERRING"), oldAtRest, "confirmationRequired"],
    ["cut short during the transfer", journal, record("TRANSFERRING"), oldAtRest, "interrupted"],
    ["failed in the cloud", journal, record("FAILED"), oldAtRest, "interrupted"],
  ])("%s", (_case, stored, installation, info, decision) => {
    expect(recoveryDecision(stored, installation, info)).toBe(decision);
  });
});
