// Device information for tests: a healthy device on the supported board, with the fields a
// case changes laid over it.
import type { FirmwareInfo } from "./deviceInfo";

export function firmwareInfo(fields: Partial<FirmwareInfo> = {}): FirmwareInfo {
  return {
    firmwareVersion: "1.4.0",
    hardwareModel: "esp32s3-amoled-1.64",
    protocolVersion: 11,
    build: "",
    buildNumber: null,
    chip: "esp32s3",
    app: "qorvex",
    deviceId: "QX-01",
    activeSlot: null,
    nextSlot: null,
    otaSpace: null,
    securityVersion: null,
    bootState: null,
    otaState: null,
    otaWindow: null,
    capabilities: null,
    ...fields,
  };
}
