import { describe, expect, it } from "vitest";
import { initialDeviceState, type DeviceState } from "../deviceStore";
import { initialFirmwareState, type FirmwareState } from "../update/firmwareStore";
import { firmwareInfo } from "../testFirmwareInfo";
import { hubModel, rebootRow, statusMessageKey, transferTimeText } from "./hubModel";

const firmware = (fields: Partial<FirmwareState> = {}): FirmwareState => ({ ...initialFirmwareState(), ...fields });

function device(fields: Partial<DeviceState> = {}, snapshot: Partial<DeviceState["snapshot"]> = {}): DeviceState {
  const base = initialDeviceState(0);
  return { ...base, ...fields, snapshot: { ...base.snapshot, ...snapshot } };
}

const connected = (info = firmwareInfo({ capabilities: "reboot" })) =>
  device({}, { connectionState: "connected", firmwareInfo: info, deviceId: info.deviceId });

describe("the hub's phase and locks", () => {
  it.each([
    { name: "an update runs", dev: connected(), fw: firmware({ experience: "transferring" }), phase: "updating", locked: true },
    { name: "a confirmation is deferred", dev: connected(), fw: firmware({ confirmationDeferred: true }), phase: "updating", locked: true },
    { name: "the link comes back", dev: device({}, { connectionState: "reconnecting" }), fw: firmware(), phase: "reconnecting", locked: true },
    { name: "an attempt runs", dev: device({ isConnecting: true }, { connectionState: "error" }), fw: firmware(), phase: "connecting", locked: true },
    { name: "the ports are scanned", dev: device({}, { connectionState: "scanning" }), fw: firmware(), phase: "connecting", locked: true },
    { name: "a check runs", dev: connected(), fw: firmware({ experience: "checking" }), phase: "connected", locked: true },
    { name: "a test runs", dev: { ...connected(), isPerformingMaintenance: true }, fw: firmware(), phase: "connected", locked: true },
    { name: "connected and idle", dev: connected(), fw: firmware({ experience: "upToDate" }), phase: "connected", locked: false },
    { name: "the link failed", dev: device({}, { connectionState: "error" }), fw: firmware(), phase: "error", locked: false },
    { name: "nothing is connected", dev: device(), fw: firmware(), phase: "disconnected", locked: false },
  ] as const)("$name: $phase, locked $locked", ({ dev, fw, phase, locked }) => {
    expect(hubModel(dev, fw)).toMatchObject({ phase, controlsLocked: locked });
  });

  it("moves the bar only while downloading or transferring, within 0 to 1", () => {
    expect(hubModel(connected(), firmware({ experience: "transferring", phaseProgress: 1.4 })).progress).toBe(1);
    expect(hubModel(connected(), firmware({ experience: "downloading", phaseProgress: 0.25 })).progress).toBe(0.25);
    expect(hubModel(connected(), firmware({ experience: "installing", phaseProgress: 0.5 })).progress).toBeNull();
  });

  it("remembers the last device when none is connected, and shows its version only while connected", () => {
    const gone = device({}, { deviceId: "QX-77", firmwareInfo: firmwareInfo({ deviceId: null, firmwareVersion: "1.2.0" }) });
    expect(hubModel(gone, firmware())).toMatchObject({ historical: true, deviceID: "QX-77", firmwareVersion: null });
    expect(hubModel(connected(), firmware())).toMatchObject({ historical: false, deviceID: "QX-01", firmwareVersion: "1.4.0" });
    expect(hubModel(device(), firmware())).toMatchObject({ historical: false, deviceID: null });
  });
});

describe("the texts chosen by rule", () => {
  it.each([
    { eta: 95, text: ["firmware.eta.transferMinutes", 2] },
    { eta: 60, text: ["firmware.eta.transferMinutes", 1] },
    { eta: 55, text: ["firmware.eta.transferSeconds", 55] },
    { eta: 0, text: ["firmware.eta.transferSeconds", 0] },
    { eta: null, text: ["firmware.eta.wait"] },
  ])("an estimate of $eta s reads $text", ({ eta, text }) => {
    expect(transferTimeText(eta)).toEqual(text);
  });

  it("tells a busy port apart from other link errors", () => {
    expect(statusMessageKey("error", device({}, { connectionState: "error", connectionErrorCode: "PORT_BUSY" }))).toBe("hub.portBusy");
    expect(statusMessageKey("error", device({}, { connectionState: "error", connectionErrorCode: "NO_PORT_SELECTED" }))).toBe("hub.errorMessage");
    expect(statusMessageKey("reconnecting", device())).toBe("hub.connectingMessage");
  });

  it.each([
    { name: "after a reboot", dev: connected(), fw: firmware(), focus: false, result: "hub.rebootOK", key: "hub.rebootOK", enabled: true },
    { name: "disconnected", dev: device(), fw: firmware(), focus: false, result: null, key: "hub.connectFirst", enabled: false },
    { name: "no reboot capability", dev: connected(firmwareInfo({ capabilities: "moments3" })), fw: firmware(), focus: false, result: null, key: "hub.rebootUnsupported", enabled: false },
    { name: "a focus session", dev: connected(), fw: firmware(), focus: true, result: null, key: "hub.focusBusy", enabled: false },
    { name: "a check runs", dev: connected(), fw: firmware({ experience: "checking" }), focus: false, result: null, key: "hub.busyHint", enabled: false },
    { name: "an update is pending on the device", dev: connected(firmwareInfo({ capabilities: "reboot", bootState: "pending_verify" })), fw: firmware(), focus: false, result: null, key: "hub.rebootUnavailable", enabled: false },
    { name: "all clear", dev: connected(), fw: firmware(), focus: false, result: null, key: "hub.rebootHint", enabled: true },
  ])("the reboot row: $name", ({ dev, fw, focus, result, key, enabled }) => {
    expect(rebootRow(dev, hubModel(dev, fw), focus, result)).toEqual({ subtitleKey: key, enabled });
  });
});
