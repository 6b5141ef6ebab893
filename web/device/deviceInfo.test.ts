import { describe, expect, it } from "vitest";
import { parseDeviceInfo, type FirmwareInfo } from "./deviceInfo";
import { firmwareInfo } from "./testFirmwareInfo";

const base = "fw=1.4.0;hw=esp32s3-amoled-1.64;proto=11;build=b7;chip=esp32s3;app=qorvex";

const minimal: FirmwareInfo = firmwareInfo({ build: "b7", deviceId: null });

describe("parseDeviceInfo", () => {
  it("reads every field", () => {
    const reply =
      `QORVEX:INFO:${base};buildNumber=42;id=QX-01;slot=ota_0;nextSlot=ota_1;otaSpace=3145728;` +
      "securityVersion=3;bootState=valid;otaState=IDLE;otaWindow=1024;caps=reboot,moments3";
    expect(parseDeviceInfo(reply)).toEqual({
      ...minimal,
      buildNumber: 42,
      deviceId: "QX-01",
      activeSlot: "ota_0",
      nextSlot: "ota_1",
      otaSpace: 3145728,
      securityVersion: 3,
      bootState: "valid",
      otaState: "IDLE",
      otaWindow: 1024,
      capabilities: "reboot,moments3",
    });
  });

  it.each<[string, string, Partial<FirmwareInfo> | null]>([
    ["the required fields alone", `QORVEX:INFO:${base}`, {}],
    ["noise before the prefix on the same line", `\u0000xx QORVEX:INFO:${base}`, {}],
    ["no info prefix", base, null],
    ["a reply of another verb", `QORVEX:PONG:${base}`, null],
    ["fw twice", `QORVEX:INFO:${base};fw=1.5.0`, null],
    ["an unknown key twice", `QORVEX:INFO:${base};x=1;x=1`, null],
    ["an unknown key once", `QORVEX:INFO:${base};x=1`, {}],
    ["no app", "QORVEX:INFO:fw=1.4.0;hw=h;proto=11;build=b;chip=c", null],
    ["an empty fw", "QORVEX:INFO:fw=;hw=h;proto=11;build=b;chip=c;app=a", null],
    ["no build", "QORVEX:INFO:fw=1;hw=h;proto=11;chip=c;app=a", null],
    ["an empty build", "QORVEX:INFO:fw=1.4.0;hw=esp32s3-amoled-1.64;proto=11;build=;chip=esp32s3;app=qorvex", { build: "" }],
    ["proto 11a", `QORVEX:INFO:${base.replace("proto=11", "proto=11a")}`, null],
    ["proto 1.1", `QORVEX:INFO:${base.replace("proto=11", "proto=1.1")}`, null],
    ["an empty proto", `QORVEX:INFO:${base.replace("proto=11", "proto=")}`, null],
    ["proto +11", `QORVEX:INFO:${base.replace("proto=11", "proto=+11")}`, null],
    ["a negative proto", `QORVEX:INFO:${base.replace("proto=11", "proto=-2")}`, { protocolVersion: -2 }],
    ["otaSpace big", `QORVEX:INFO:${base};otaSpace=big`, {}],
    ["otaWindow with a blank", `QORVEX:INFO:${base};otaWindow= 1024`, {}],
    ["a value holding =", `QORVEX:INFO:${base};id=a=b=c`, { deviceId: "a=b=c" }],
    ["pieces without = or starting with =", `QORVEX:INFO:${base};junk;=x=1;;`, {}],
    ["keys are case-sensitive", `QORVEX:INFO:${base};ID=x`, {}],
    ["keys and values are not trimmed", `QORVEX:INFO:${base}; id=x;slot= ota_0`, { activeSlot: " ota_0" }],
  ])("%s", (_case, reply, expected) => {
    expect(parseDeviceInfo(reply)).toEqual(expected === null ? null : { ...minimal, ...expected });
  });
});
