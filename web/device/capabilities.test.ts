import { describe, expect, it } from "vitest";
import { canReboot, hasCapability } from "./capabilities";
import type { FirmwareInfo } from "./deviceInfo";
import { firmwareInfo } from "./testFirmwareInfo";

const info = (fields: Partial<FirmwareInfo>) => firmwareInfo({ capabilities: "reboot", ...fields });

describe("hasCapability", () => {
  it.each<[string, FirmwareInfo | null, boolean, boolean]>([
    ["both names, comma alone", info({ capabilities: "reboot,moments3" }), true, true],
    ["a blank after the comma", info({ capabilities: "reboot, moments3" }), true, false],
    ["no capabilities", info({ capabilities: null }), false, false],
    ["no information", null, false, false],
    ["other case", info({ capabilities: "REBOOT,Moments3" }), false, false],
    ["a longer name", info({ capabilities: "reboots,moments31" }), false, false],
  ])("%s", (_case, device, reboot, moments) => {
    expect(hasCapability(device, "reboot")).toBe(reboot);
    expect(hasCapability(device, "moments3")).toBe(moments);
  });
});

describe("canReboot", () => {
  const ready = info({ bootState: "valid", otaState: "idle" });
  it.each<[string, boolean, boolean, boolean, FirmwareInfo | null, boolean]>([
    ["everything at rest", true, false, false, ready, true],
    ["states not reported", true, false, false, info({}), true],
    ["otaState in capitals", true, false, false, info({ otaState: "IDLE" }), true],
    ["not connected", false, false, false, ready, false],
    ["busy", true, true, false, ready, false],
    ["focus active", true, false, true, ready, false],
    ["no information", true, false, false, null, false],
    ["no reboot capability", true, false, false, info({ capabilities: "moments3" }), false],
    ["no device id", true, false, false, info({ deviceId: null }), false],
    ["an empty device id", true, false, false, info({ deviceId: "" }), false],
    ["boot pending", true, false, false, info({ bootState: "pending_verify" }), false],
    ["boot state in capitals", true, false, false, info({ bootState: "VALID" }), false],
    ["an OTA under way", true, false, false, info({ otaState: "receiving" }), false],
    ["an empty OTA state", true, false, false, info({ otaState: "" }), false],
  ])("%s", (_case, connected, busy, focusActive, device, expected) => {
    expect(canReboot(connected, busy, focusActive, device)).toBe(expected);
  });
});
