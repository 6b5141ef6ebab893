import { describe, expect, it } from "vitest";
import { FirmwareUpdateError, firmwareUpdateErrorKinds, type FirmwareUpdateErrorKind } from "./updateErrors";

describe("FirmwareUpdateError", () => {
  it.each<[FirmwareUpdateErrorKind, string, string]>([
    ["deviceNotConnected", "DEVICE_NOT_CONNECTED", "Qurilma ulanmagan"],
    ["deviceInfoUnavailable", "DEVICE_INFO_UNAVAILABLE", "Firmware aniqlanmadi"],
    ["hardwareMismatch", "HARDWARE_MISMATCH", "Firmware mos emas"],
    ["packageMissing", "PACKAGE_MISSING", "Firmware paketi topilmadi"],
    ["manifestInvalid", "MANIFEST_INVALID", "Manifest noto'g'ri"],
    ["checksumFailed", "CHECKSUM_FAILED", "Paket tekshiruvidan o'tmadi"],
    ["unsupportedProtocol", "PROTOCOL_UNSUPPORTED", "Protokol mos emas"],
    ["desktopAppTooOld", "DESKTOP_UPDATE_REQUIRED", "App versiyasi eski"],
    ["serialCloseFailed", "SERIAL_CLOSE_FAILED", "Serial aloqa yopilmadi"],
    ["bootloaderFailed", "DEVICE_PREPARE_FAILED", "Bootloaderga o'tilmadi"],
    ["flashFailed", "OTA_TRANSFER_FAILED", "Firmware yozilmadi"],
    ["verifyFailed", "OTA_VERIFY_FAILED", "Tekshiruvdan o'tmadi"],
    ["reconnectFailed", "DEVICE_RECONNECT_FAILED", "Qayta ulanib bo'lmadi"],
    ["versionConfirmFailed", "POST_UPDATE_VALIDATION_FAILED", "Versiya tasdiqlanmadi"],
    ["updateAlreadyRunning", "UPDATE_ALREADY_RUNNING", "Yangilanish davom etmoqda"],
    ["installationActive", "INSTALLATION_ALREADY_ACTIVE", "Oldingi yangilanish yakunlanmagan"],
    ["focusSessionActive", "FOCUS_ACTIVE", "Focus davom etmoqda"],
    ["migrationRequired", "MIGRATION_REQUIRED", "Servis tayyorlovi kerak"],
    ["networkUnavailable", "NETWORK_UNAVAILABLE", "Internet bilan aloqa yo'q"],
    ["cloudRejected", "CLOUD_REJECTED", "Yangilanishni tekshirib bo'lmadi"],
  ])("%s", (kind, code, title) => {
    const error = new FirmwareUpdateError(kind);
    expect(error).toBeInstanceOf(Error);
    expect({ kind: error.kind, detail: error.detail, message: error.message }).toEqual({ kind, detail: "", message: kind });
    expect(error.diagnosticCode).toBe(code);
    expect(error.userTitle).toBe(title);
  });

  it("knows twenty kinds", () => {
    expect(firmwareUpdateErrorKinds).toHaveLength(20);
  });

  it.each<[FirmwareUpdateErrorKind, string, string, string]>([
    ["flashFailed", "READ_FAILED: gone", "flashFailed: READ_FAILED: gone", "OTA_TRANSFER_FAILED"],
    ["cloudRejected", "RELEASE_PAUSED", "cloudRejected: RELEASE_PAUSED", "RELEASE_PAUSED"],
    ["cloudRejected", "", "cloudRejected", "CLOUD_REJECTED"],
  ])("%s with the detail %j", (kind, detail, message, code) => {
    const error = new FirmwareUpdateError(kind, detail);
    expect(error.message).toBe(message);
    expect(error.diagnosticCode).toBe(code);
  });
});
