// The one error type of the firmware update on the front end. Its kind decides what the user
// sees; the diagnostic code goes to the technical details and the log, and the Uzbek title
// (the same in every interface language) is what the cloud receives as the failure reason.
import { errorCodes } from "../core/errorCodes";

const kinds = {
  deviceNotConnected: ["DEVICE_NOT_CONNECTED", "Qurilma ulanmagan"],
  deviceInfoUnavailable: ["DEVICE_INFO_UNAVAILABLE", "Firmware aniqlanmadi"],
  hardwareMismatch: ["HARDWARE_MISMATCH", "Firmware mos emas"],
  packageMissing: [errorCodes.packageMissing, "Firmware paketi topilmadi"],
  manifestInvalid: [errorCodes.manifestInvalid, "Manifest noto'g'ri"],
  checksumFailed: [errorCodes.checksumFailed, "Paket tekshiruvidan o'tmadi"],
  unsupportedProtocol: ["PROTOCOL_UNSUPPORTED", "Protokol mos emas"],
  desktopAppTooOld: ["DESKTOP_UPDATE_REQUIRED", "App versiyasi eski"],
  serialCloseFailed: ["SERIAL_CLOSE_FAILED", "Serial aloqa yopilmadi"],
  bootloaderFailed: ["DEVICE_PREPARE_FAILED", "Bootloaderga o'tilmadi"],
  flashFailed: ["OTA_TRANSFER_FAILED", "Firmware yozilmadi"],
  verifyFailed: ["OTA_VERIFY_FAILED", "Tekshiruvdan o'tmadi"],
  reconnectFailed: ["DEVICE_RECONNECT_FAILED", "Qayta ulanib bo'lmadi"],
  versionConfirmFailed: ["POST_UPDATE_VALIDATION_FAILED", "Versiya tasdiqlanmadi"],
  updateAlreadyRunning: ["UPDATE_ALREADY_RUNNING", "Yangilanish davom etmoqda"],
  installationActive: ["INSTALLATION_ALREADY_ACTIVE", "Oldingi yangilanish yakunlanmagan"],
  focusSessionActive: ["FOCUS_ACTIVE", "Focus davom etmoqda"],
  migrationRequired: ["MIGRATION_REQUIRED", "Servis tayyorlovi kerak"],
  networkUnavailable: ["NETWORK_UNAVAILABLE", "Internet bilan aloqa yo'q"],
  cloudRejected: ["CLOUD_REJECTED", "Yangilanishni tekshirib bo'lmadi"],
} as const satisfies Record<string, readonly [string, string]>;

export type FirmwareUpdateErrorKind = keyof typeof kinds;

export const firmwareUpdateErrorKinds = Object.keys(kinds) as FirmwareUpdateErrorKind[];

// The kinds that say the device could not be reached, not that it refused anything.
const connectionKinds: ReadonlySet<FirmwareUpdateErrorKind> = new Set([
  "deviceNotConnected",
  "deviceInfoUnavailable",
  "reconnectFailed",
  "serialCloseFailed",
]);

export function isConnectionFailure(kind: FirmwareUpdateErrorKind | undefined): boolean {
  return kind !== undefined && connectionKinds.has(kind);
}

export class FirmwareUpdateError extends Error {
  override readonly name = "FirmwareUpdateError";

  constructor(
    readonly kind: FirmwareUpdateErrorKind,
    readonly detail: string = "",
  ) {
    super(detail === "" ? kind : `${kind}: ${detail}`);
  }

  // A cloud refusal carries the cloud's own code as its detail.
  get diagnosticCode(): string {
    if (this.kind === "cloudRejected" && this.detail !== "") return this.detail;
    return kinds[this.kind][0];
  }

  get userTitle(): string {
    return kinds[this.kind][1];
  }
}
