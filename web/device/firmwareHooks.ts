// The device session's part in a firmware update: the restart into update mode and the OTA
// session that carries the image. The orchestrator drives these in order and turns their
// errors into its own outcomes.
import { base64ToBytes, bytesToBase64, textToBase64 } from "../shared/base64";
import { DeviceCommands } from "./deviceCommands";
import type { SerialClient } from "./serialClient";
import { toSerialError } from "./serialErrors";
import type { SessionLink } from "./sessionLink";
import { FirmwareUpdateError } from "./updateErrors";
import { OTA } from "./updatePolicy";

// What the orchestrator knows of the release being installed; only what the begin line needs.
export interface FirmwarePackageManifest {
  hardwareModel: string;
  firmwareVersion: string;
}

export interface FirmwarePackage {
  // The verified image on disk.
  path: string;
  manifest: FirmwarePackageManifest;
  cloud: {
    releaseId: string;
    // Standard base64 of the 64-byte signature, as received.
    signature: string;
    // Lower-case hex digest of the image.
    sha256: string;
    size: number;
    securityVersion: number;
  };
}

export interface InstallCallbacks {
  // The device accepted the image and prepares its slot.
  preparing(): void;
  // The acknowledged fraction of the image, 0 to 1.
  progress(fraction: number): void;
  // Just before the end line.
  finalizing(): void;
}

export interface FirmwareSession extends SessionLink {
  listen(name: string, handler: (payload: unknown) => void): () => void;
  reserveForFirmwareUpdate(): void;
  resumeAfterFirmwareUpdateFailure(): void;
}

const updateReady = "QORVEX:UPDATE_READY";

export async function prepareFirmwareUpdate(session: SessionLink): Promise<void> {
  if (!session.connected()) throw new FirmwareUpdateError("deviceNotConnected");
  const line = DeviceCommands.prepareUpdate.raw;
  const reply = await session.client.request(line, [updateReady], { timeoutMs: 2000 });
  if (reply !== updateReady) {
    session.patchDeviceSnapshot({ lastCommand: line });
    throw new FirmwareUpdateError("bootloaderFailed", `Missing ${updateReady} response.`);
  }
  session.patchDeviceSnapshot({ lastCommand: line, lastResponse: reply });
}

function hasLineBreak(text: string): boolean {
  return /[\r\n]/.test(text);
}

function digestBytes(hex: string): Uint8Array {
  return Uint8Array.from(hex.match(/../g) ?? [], (pair) => Number.parseInt(pair, 16));
}

function checkImageProof({ cloud }: FirmwarePackage): void {
  if (!/^[0-9A-Fa-f]{64}$/.test(cloud.sha256) || base64ToBytes(cloud.signature)?.length !== 64) {
    throw new FirmwareUpdateError("manifestInvalid", "OTA signature or SHA-256 metadata is invalid.");
  }
}

// The begin line announces the image; the device checks the signature over these fields.
export function otaBeginCommand(firmwarePackage: FirmwarePackage): string {
  const { manifest, cloud } = firmwarePackage;
  checkImageProof(firmwarePackage);
  const texts = [cloud.releaseId, manifest.firmwareVersion, manifest.hardwareModel];
  if (texts.some((text) => text === "" || hasLineBreak(text)) || !(cloud.size > 0)) {
    throw new FirmwareUpdateError("manifestInvalid", "OTA begin metadata is invalid.");
  }
  const begin = {
    hardwareRevision: manifest.hardwareModel,
    releaseId: cloud.releaseId,
    securityVersion: cloud.securityVersion,
    sha256: bytesToBase64(digestBytes(cloud.sha256)),
    signature: cloud.signature,
    size: cloud.size,
    version: manifest.firmwareVersion,
  };
  return `QORVEX:OTA_BEGIN:${textToBase64(JSON.stringify(begin))}`;
}

function progressOf(payload: unknown): number {
  const { sent, total } = (typeof payload === "object" && payload !== null ? payload : {}) as Record<string, unknown>;
  if (typeof sent !== "number" || typeof total !== "number" || total === 0) return 0;
  return sent / total;
}

async function transfer(
  client: SerialClient,
  firmwarePackage: FirmwarePackage,
  beginCommand: string,
  targetSlot: string,
  windowSize: number,
  callbacks: InstallCallbacks,
): Promise<void> {
  const { size, releaseId } = firmwarePackage.cloud;
  await client.ota.begin({ beginCommand, targetSlot, imageSize: size, releaseId });
  const sent = await client.ota.transfer({ binaryPath: firmwarePackage.path, imageSize: size, windowSize });
  if (sent !== size) throw new FirmwareUpdateError("checksumFailed", `Expected ${size} bytes, streamed ${sent}.`);
  callbacks.finalizing();
  await client.ota.end();
}

// On success the device stays reserved for the update (see `DeviceSession`).
export async function installFirmwareOTA(
  session: FirmwareSession,
  firmwarePackage: FirmwarePackage,
  callbacks: InstallCallbacks,
): Promise<void> {
  if (!session.connected()) throw new FirmwareUpdateError("deviceNotConnected");
  checkImageProof(firmwarePackage);
  const info = session.store.getState().snapshot.firmwareInfo;
  const targetSlot = info?.nextSlot ?? "";
  if (!targetSlot.startsWith("ota_")) throw new FirmwareUpdateError("deviceInfoUnavailable");
  const beginCommand = otaBeginCommand(firmwarePackage);
  const windowSize = OTA.windowSize(info);
  const { client } = session;

  await client.ota.beginSession();
  session.reserveForFirmwareUpdate();
  session.setStatus("Qurilma yangilanish uchun tayyorlanmoqda");
  const stopPhase = session.listen("serial://ota-phase", (payload) => {
    if (payload === "preparing") callbacks.preparing();
  });
  const stopProgress = session.listen("serial://ota-progress", (payload) => callbacks.progress(progressOf(payload)));
  try {
    await transfer(client, firmwarePackage, beginCommand, targetSlot, windowSize, callbacks);
  } catch (failure) {
    await client.ota.abort().catch(() => undefined);
    session.resumeAfterFirmwareUpdateFailure();
    session.setStatus("Firmware uzatish to'xtadi");
    if (failure instanceof FirmwareUpdateError) throw failure;
    throw new FirmwareUpdateError("flashFailed", toSerialError(failure).message);
  } finally {
    stopPhase();
    stopProgress();
    await client.ota.endSession().catch(() => undefined);
  }
  session.setStatus("Firmware uzatildi, Qorvex qayta ishga tushmoqda");
}
