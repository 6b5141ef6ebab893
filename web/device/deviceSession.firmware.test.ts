import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FirmwarePackage } from "./firmwareHooks";
import { otaBeginCommand } from "./firmwareHooks";
import { SerialError } from "./serialErrors";
import { connectedSession } from "./testSession";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});

afterEach(() => vi.useRealTimers());

const sha = "ab".repeat(32);
const signature = btoa("s".repeat(64));

function firmwarePackage(cloud: Partial<FirmwarePackage["cloud"]> = {}, manifest: Partial<FirmwarePackage["manifest"]> = {}): FirmwarePackage {
  return {
    path: "C:/Firmware/esp32s3/1.5.0/qorvex.bin",
    manifest: { hardwareModel: "esp32s3-amoled-1.64", firmwareVersion: "1.5.0", ...manifest },
    cloud: { releaseId: "rel-15", signature, sha256: sha, size: 4096, securityVersion: 3, ...cloud },
  };
}

const updatable = { activeSlot: "ota_0", nextSlot: "ota_1", otaWindow: 1024 };

function callbacks() {
  return { preparing: vi.fn(), progress: vi.fn(), finalizing: vi.fn() };
}

describe("preparing the update", () => {
  it.each<[string | null, boolean]>([
    ["QORVEX:UPDATE_READY", true],
    ["QORVEX:UPDATE_READY:later", false],
    [null, false],
  ])("with the reply %s succeeds: %s", async (reply, ok) => {
    const { session, client } = await connectedSession();
    client.answer("QORVEX:PREPARE_UPDATE", reply);
    const outcome = session.prepareFirmwareUpdate().then(
      () => "ok",
      (error: unknown) => error,
    );
    if (ok) expect(await outcome).toBe("ok");
    else expect(await outcome).toMatchObject({ kind: "bootloaderFailed", detail: "Missing QORVEX:UPDATE_READY response." });
    expect(client.requests.at(-1)).toMatchObject({ prefixes: ["QORVEX:UPDATE_READY"], options: { timeoutMs: 2000 } });
    expect(session.store.getState().snapshot.lastCommand).toBe("QORVEX:PREPARE_UPDATE");
  });
});

describe("the begin line", () => {
  it("carries the release's fields in order, the digest as base64", () => {
    const line = otaBeginCommand(firmwarePackage());
    expect(line.startsWith("QORVEX:OTA_BEGIN:")).toBe(true);
    const begin = JSON.parse(atob(line.slice("QORVEX:OTA_BEGIN:".length))) as Record<string, unknown>;
    expect(Object.keys(begin)).toEqual(["hardwareRevision", "releaseId", "securityVersion", "sha256", "signature", "size", "version"]);
    expect(begin).toMatchObject({ hardwareRevision: "esp32s3-amoled-1.64", releaseId: "rel-15", size: 4096, version: "1.5.0" });
    expect(atob(begin.sha256 as string)).toBe("\xab".repeat(32));
  });

  it.each<[string, FirmwarePackage, string]>([
    ["a short digest", firmwarePackage({ sha256: "ab".repeat(31) }), "OTA signature or SHA-256 metadata is invalid."],
    ["a 63-byte signature", firmwarePackage({ signature: btoa("s".repeat(63)) }), "OTA signature or SHA-256 metadata is invalid."],
    ["a signature that is not base64", firmwarePackage({ signature: "%%%" }), "OTA signature or SHA-256 metadata is invalid."],
    ["a line break in the version", firmwarePackage({}, { firmwareVersion: "1.5.0\n" }), "OTA begin metadata is invalid."],
    ["an empty release id", firmwarePackage({ releaseId: "" }), "OTA begin metadata is invalid."],
    ["a size of 0", firmwarePackage({ size: 0 }), "OTA begin metadata is invalid."],
  ])("refuses %s", (_case, invalid, detail) => {
    expect(() => otaBeginCommand(invalid)).toThrow(expect.objectContaining({ kind: "manifestInvalid", detail }));
  });
});

describe("installing over OTA", () => {
  it("fails before the OTA session is begun when the device names no next slot", async () => {
    const { session, client } = await connectedSession({ nextSlot: null });
    await expect(session.installFirmwareOTA(firmwarePackage(), callbacks())).rejects.toMatchObject({ kind: "deviceInfoUnavailable" });
    expect(client.otaCalls).toEqual([]);
  });

  it("aborts a transfer that streamed fewer bytes and releases the device", async () => {
    const { session, client } = await connectedSession(updatable);
    client.transferred = (size) => size - 384;
    await expect(session.installFirmwareOTA(firmwarePackage(), callbacks())).rejects.toMatchObject({
      kind: "checksumFailed",
      detail: "Expected 4096 bytes, streamed 3712.",
    });
    expect(client.otaCalls).toEqual(["beginSession", "begin", "transfer", "abort", "endSession"]);
    expect(session.store.getState().firmwareUpdateSuspended).toBe(false);
    expect(session.store.getState().statusMessage).toBe("Firmware uzatish to'xtadi");
  });

  it("turns a serial failure of the transfer into flashFailed", async () => {
    const { session, client } = await connectedSession(updatable);
    client.ota.transfer = async () => {
      throw new SerialError("OTA_ACK_timeout", "OTA_ACK_timeout: expected=768; confirmed=384");
    };
    await expect(session.installFirmwareOTA(firmwarePackage(), callbacks())).rejects.toMatchObject({
      kind: "flashFailed",
      detail: "OTA_ACK_timeout: expected=768; confirmed=384",
    });
  });

  it("reports the device's phase and the acknowledged fraction, and finishes before the end line", async () => {
    const { session, client, emit } = await connectedSession(updatable);
    const calls = callbacks();
    client.ota.transfer = async (args) => {
      emit("serial://ota-phase", "preparing");
      emit("serial://ota-progress", { sent: 1024, total: 4096 });
      emit("serial://ota-progress", { sent: 0, total: 0 });
      return args.imageSize;
    };
    client.ota.end = async () => {
      expect(calls.finalizing).toHaveBeenCalledTimes(1);
      return "QORVEX:OTA_REBOOTING:ota_1";
    };
    await session.installFirmwareOTA(firmwarePackage(), calls);
    expect(calls.preparing).toHaveBeenCalledTimes(1);
    expect(calls.progress.mock.calls).toEqual([[0.25], [0]]);
  });

  it("keeps the device reserved from the end of the transfer until the port is closed for the restart", async () => {
    const { session, client, events } = await connectedSession(updatable);
    session.startAutoConnection();
    await vi.advanceTimersByTimeAsync(0);
    await session.installFirmwareOTA(firmwarePackage(), callbacks());
    expect(session.store.getState().statusMessage).toBe("Firmware uzatildi, Qorvex qayta ishga tushmoqda");
    const sent = client.requests.length;
    // The device restarts and leaves the port list while the orchestrator is still busy.
    client.ports = [];
    await vi.advanceTimersByTimeAsync(60_000);
    expect(client.linesAfter(sent)).toEqual([]);
    expect(events("device.port-removed")).toEqual([]);
    expect(session.store.getState().snapshot.connectionState).toBe("connected");

    await session.closeSerialForFirmwareUpdate();
    const state = session.store.getState();
    expect(state.firmwareUpdateSuspended).toBe(true);
    expect(state.snapshot).toMatchObject({ connectionState: "reconnecting", lastCommand: "firmware update owns serial", cloudState: "checking" });
    expect(client.openPath).toBeNull();

    client.ports = [{ path: "COM5", label: "Qorvex USB (COM5)", known: true, score: 100 }];
    expect(await session.reconnectAfterFirmwareUpdate("COM5")).toBe(true);
    expect(session.store.getState().firmwareUpdateSuspended).toBe(false);
    session.stopAutoConnection();
  });

  it("while reserved sends no cue and answers proofs with the busy error", async () => {
    const { session, client } = await connectedSession(updatable);
    await session.installFirmwareOTA(firmwarePackage(), callbacks());
    const sent = client.requests.length;
    expect(await session.sendAsync({ raw: "QORVEX:HAPPY", mood: "happy" })).toBe(false);
    await expect(session.requestCloudProof("{}")).rejects.toMatchObject({ code: "OTA_SESSION_BUSY", message: "busy" });
    expect(client.linesAfter(sent)).toEqual([]);
    session.resumeAfterFirmwareUpdateFailure();
    expect(await session.sendAsync({ raw: "QORVEX:HAPPY", mood: "happy" })).toBe(true);
  });
});

describe("hardware proofs", () => {
  const digits = "0123456789ABCDEFabcdef0123456789abcdef0123456789ABCDEF0123456789";

  it("returns the device's proof in lower case and keeps neither argument nor proof", async () => {
    const { session, client } = await connectedSession();
    client.answer("QORVEX:PAIR_PROOF:", `QORVEX:PAIR_PROOF:${digits}`);
    expect(await session.requestPairingProof("n0nce", "inst-1")).toBe(digits.toLowerCase());
    expect(client.requests.at(-1)).toMatchObject({
      command: "QORVEX:PAIR_PROOF:n0nce:inst-1",
      prefixes: ["QORVEX:PAIR_PROOF:"],
      options: { timeoutMs: 2500 },
    });
    expect(session.store.getState().snapshot).toMatchObject({ lastCommand: "QORVEX:PAIR_PROOF", lastResponse: "QORVEX:PAIR_PROOF:<redacted>" });
  });

  it("sends the cloud payload as padded base64 of its UTF-8 bytes", async () => {
    const { session, client } = await connectedSession();
    client.answer("QORVEX:CLOUD_PROOF:", `QORVEX:CLOUD_PROOF:${digits}`);
    await session.requestCloudProof("ö");
    expect(client.requests.at(-1)?.command).toBe("QORVEX:CLOUD_PROOF:w7Y=");
  });

  it.each([
    ["63 digits", digits.slice(1)],
    ["65 digits", `${digits}0`],
    ["another character", `${digits.slice(1)}g`],
    ["no reply", null],
  ])("fails on %s with hardwareProofUnavailable", async (_case, proof) => {
    const { session, client } = await connectedSession();
    client.answer("QORVEX:CLOUD_PROOF:", proof === null ? null : `QORVEX:CLOUD_PROOF:${proof}`);
    await expect(session.requestCloudProof("{}")).rejects.toMatchObject({ kind: "hardwareProofUnavailable" });
  });

  it("without a device fails with hardwareProofUnavailable and sends nothing", async () => {
    const { session, client } = await connectedSession();
    await session.disconnect();
    const sent = client.requests.length;
    await expect(session.requestPairingProof("n", "i")).rejects.toMatchObject({ kind: "hardwareProofUnavailable" });
    expect(client.requests).toHaveLength(sent);
  });
});

describe("heartbeat hooks", () => {
  it("set the cloud state only while connected, and the wait follows it", async () => {
    const { session } = await connectedSession();
    session.heartbeatSucceeded(1234);
    expect(session.store.getState().snapshot).toMatchObject({ cloudState: "online", lastHeartbeatAt: 1234, deviceHealth: "ready" });
    session.heartbeatFailed();
    const waiting = session.waitForCloudOnline(1000);
    await vi.advanceTimersByTimeAsync(500);
    session.heartbeatSucceeded();
    await vi.advanceTimersByTimeAsync(250);
    expect(await waiting).toBe(true);
    await session.disconnect();
    session.heartbeatStarted();
    expect(session.store.getState().snapshot.cloudState).toBe("offline");
    expect(await session.waitForCloudOnline()).toBe(false);
  });
});
