import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { JOURNAL_DOCUMENT } from "./updateJournal";
import { LAST_UPDATE_DOCUMENT } from "./firmwareStore";
import { SerialError } from "../serialErrors";
import { port } from "../testSerialClient";
import { cloudError, makeUpdater, newFirmware, release } from "./testUpdater";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});

afterEach(() => vi.useRealTimers());

// Long enough for any update road here, short of the recheck loop running for ever.
const settle = (ms = 120_000) => vi.advanceTimersByTimeAsync(ms);

describe("an update", () => {
  it("runs from the check to the confirmed new firmware and tells the cloud each step", async () => {
    const t = await makeUpdater();
    t.updater.startUpdate();
    await settle();

    expect(t.state()).toMatchObject({ stage: "completed", experience: "success", progress: 1, error: null });
    expect(t.experiences).toEqual([
      "checking",
      "downloading",
      "verifying",
      "preparingDevice",
      "transferring",
      "installing",
      "restarting",
      "reconnecting",
      "validating",
      "success",
    ]);
    expect(t.cloud.sent.map((r) => `${r.status}${r.prepared ? " (prepared)" : ""}`)).toEqual([
      "QUEUED",
      "DOWNLOADING",
      "VERIFYING",
      "TRANSFERRING",
      "INSTALLING",
      "REBOOTING (prepared)",
      "VALIDATING",
      "SUCCESS",
    ]);
    // The last two are proved by the new firmware.
    expect(t.cloud.sent.at(-1)?.provedWith).toBe("1.5.0@ota_1");
    expect(t.documents.text(JOURNAL_DOCUMENT)).toBeUndefined();
    expect(t.documents.json(LAST_UPDATE_DOCUMENT)).toEqual(t.updater.store.getState().lastFirmwareUpdateAt);
    expect(t.updater.store.getState().lastFirmwareUpdateAt).toEqual(expect.any(Number));
    expect(t.updater.store.getState().lastKnownDeviceFirmwareVersion).toBe("1.5.0");
    expect(t.heartbeat.sendNow).toHaveBeenCalledTimes(1);
    expect(t.session.store.getState().firmwareUpdateSuspended).toBe(false);
    const profiles = t.commands.filter((c) => c.command === "diagnostics_write").map((c) => c.args?.name);
    expect(profiles).toEqual(["ota-last-profile.json", "ota-rel-150-inst-7-attempt-1-profile.json"]);
  });

  it("sends the release's security version in the begin line, and the download the release's facts", async () => {
    const t = await makeUpdater();
    const begins: unknown[] = [];
    const begin = t.client.ota.begin;
    t.client.ota.begin = async (...args: unknown[]) => {
      begins.push(args[0]);
      return begin();
    };
    t.updater.startUpdate();
    await settle();
    const download = t.commands.find((c) => c.command === "firmware_download");
    expect(download?.args).toEqual({
      args: {
        url: "https://fw.example/qorvex-1.5.0.bin",
        expectedSize: 4096,
        sha256: "ab".repeat(32),
        signature: btoa("s".repeat(64)),
        version: "1.5.0",
        build: 42,
      },
    });
    const line = (begins[0] as { beginCommand: string }).beginCommand;
    const payload = JSON.parse(atob(line.slice("QORVEX:OTA_BEGIN:".length))) as Record<string, unknown>;
    expect(payload).toMatchObject({ securityVersion: 3, releaseId: "rel-150", version: "1.5.0", size: 4096 });
  });

  // The device restarts at the end line: its port vanishes at once. An auto-connection tick
  // or an idle ping that ran between the finished transfer and the closing of the port would
  // find the port gone, disconnect, and fail a successful update.
  it("keeps the device reserved until the port is closed, so no tick disturbs the restart", async () => {
    const t = await makeUpdater({ rebootMs: 4000 });
    t.session.startAutoConnection();
    t.cloud.submitDelayMs = 10_000;
    t.updater.startUpdate();
    await settle();
    t.session.stopAutoConnection();
    expect(t.state()).toMatchObject({ experience: "success" });
    expect(t.events("device.port-removed")).toEqual([]);
  });

  it("ends rolled back when the device comes back on the old firmware", async () => {
    const t = await makeUpdater({ reboot: "rollsBack" });
    t.updater.startUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "rolledBack", experience: "rolledBack" });
    expect(t.state().error).toMatchObject({ kind: "versionConfirmFailed", detail: "Expected 1.5.0, got 1.4.0" });
    expect(t.cloud.sent.at(-1)).toEqual({
      status: "ROLLED_BACK",
      failureReason: "Versiya tasdiqlanmadi",
      prepared: false,
      provedWith: "1.4.0@ota_0",
    });
    expect(t.documents.text(JOURNAL_DOCUMENT)).toBeUndefined();
    expect(t.state().logLines.at(-1)).toBe("ROLLBACK: POST_UPDATE_VALIDATION_FAILED");
  });

  it("submits the prepared failure report when the device never comes back", async () => {
    const t = await makeUpdater({ reboot: "neverReturns" });
    t.updater.startUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "failed", experience: "failed" });
    expect(t.state().error).toMatchObject({ kind: "reconnectFailed" });
    expect(t.cloud.sent.at(-1)).toMatchObject({ status: "FAILED", failureReason: "Qayta ulanib bo'lmadi", prepared: true });
    expect(t.state().logLines).toContain("CLOUD TERMINAL REPORT: prepared fallback accepted.");
    expect(t.state().logLines.filter((line) => line.startsWith("Reconnect attempt"))).toHaveLength(12);
    expect(t.documents.text(JOURNAL_DOCUMENT)).toBeUndefined();
    expect(t.session.store.getState().firmwareUpdateSuspended).toBe(false);
  });

  it("keeps the journal when no final report reaches the cloud", async () => {
    const t = await makeUpdater({ reboot: "neverReturns" });
    t.updater.startUpdate();
    const submit = vi.spyOn(t.cloud, "submit").mockRejectedValue(cloudError("unavailable", "NETWORK"));
    await settle();
    expect(submit).toHaveBeenCalled();
    expect(t.state().logLines).toContain("CLOUD TERMINAL REPORT FAILED: NETWORK_UNAVAILABLE");
    expect(t.documents.json(JOURNAL_DOCUMENT)).toMatchObject({ mayHaveCommitted: true, installationID: "inst-7" });
  });

  it("reports a transfer that fails half way at once, without looking for a rollback", async () => {
    const t = await makeUpdater();
    t.client.transferred = (size) => size / 2;
    t.updater.startUpdate();
    await settle();
    expect(t.state().error).toMatchObject({ kind: "checksumFailed", detail: "Expected 4096 bytes, streamed 2048." });
    expect(t.cloud.sent.at(-1)).toEqual({
      status: "FAILED",
      failureReason: "Paket tekshiruvidan o'tmadi",
      prepared: false,
      provedWith: "1.4.0@ota_0",
    });
    expect(t.state().logLines.some((line) => line.startsWith("Firmware info confirm attempt"))).toBe(false);
    expect(t.documents.text(JOURNAL_DOCUMENT)).toBeUndefined();
  });

  // Giving up after the transfer, before the port was closed for the restart, must hand the
  // device back: else it stays reserved and every other feature stands still for good.
  it("releases the device when it gives up between the transfer and the restart", async () => {
    const t = await makeUpdater();
    vi.spyOn(t.session, "closeSerialForFirmwareUpdate").mockRejectedValue(new SerialError("SERIAL_FAILED", "stuck"));
    t.updater.startUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "failed" });
    expect(t.session.store.getState().firmwareUpdateSuspended).toBe(false);
  });

  it("waits for a device that is still validating its new image and confirms it on a recheck", async () => {
    // One read goes to the reconnect, sixteen to each round of confirmation.
    const t = await makeUpdater({ pendingReads: 40 });
    t.updater.startUpdate();
    await settle(15_000);
    expect(t.state()).toMatchObject({ stage: "validatingBoot", experience: "validating", confirmationDeferred: true });
    expect(t.cloud.statuses()).not.toContain("SUCCESS");
    await settle(60_000);
    const waits = t.state().logLines.filter((line) => line.startsWith("Firmware boot confirmation pending"));
    expect(waits.length).toBe(39);
    expect(t.state()).toMatchObject({ experience: "success", confirmationDeferred: false });
    expect(t.cloud.statuses().at(-1)).toBe("SUCCESS");
    expect(t.updater.pending).toBeNull();
  });

  it("fails a new image that reports another build", async () => {
    const t = await makeUpdater();
    t.cloud.offer = release({ buildNumber: 43 });
    t.updater.startUpdate();
    await settle();
    expect(t.state().error).toMatchObject({ kind: "versionConfirmFailed", detail: "Expected build 43, got 42" });
    expect(t.cloud.sent.at(-1)).toMatchObject({ status: "FAILED", failureReason: "Versiya tasdiqlanmadi", prepared: false });
  });
});

describe("the outcome of an update", () => {
  it.each([
    ["comesBack", "success"],
    ["rollsBack", "rolledBack"],
    ["neverReturns", "failed"],
  ] as const)("after a device that %s stays through silent checks until the person checks", async (reboot, outcome) => {
    const t = await makeUpdater({ reboot });
    t.updater.startUpdate();
    await settle();
    expect(t.state().experience).toBe(outcome);
    const asked = t.cloud.sent.length;

    t.updater.checkForUpdate(true);
    await settle();
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state().experience).toBe(outcome);
    expect(t.cloud.sent).toHaveLength(asked);

    t.updater.checkForUpdate(false);
    await settle();
    expect(t.state().experience).not.toBe(outcome);
  });

  it("that says the device could not be reached gives way once the device is back, late, on the new firmware", async () => {
    const t = await makeUpdater({ reboot: "neverReturns" });
    t.updater.startUpdate();
    await settle();
    expect(t.state()).toMatchObject({ experience: "failed", error: { kind: "reconnectFailed" } });
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state().error).toMatchObject({ kind: "reconnectFailed" });

    // The first boot outlasted the reconnection attempts; the device returns on its own.
    t.setFacts(newFirmware);
    t.cloud.offer = release({ updateAvailable: false });
    t.client.ports = [port("COM5")];
    await t.session.refreshPorts();
    expect(await t.session.connectSelectedPortAndWait()).toBe(true);
    t.updater.deviceConnectionChanged(true);
    expect(t.state()).toMatchObject({ experience: "checking", error: null });
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state()).toMatchObject({ stage: "alreadyUpToDate", experience: "upToDate", error: null });
    expect(t.state().deviceInfo?.firmwareVersion).toBe("1.5.0");
  });

  it("gives way to silent checks once the success is acknowledged or the device goes", async () => {
    const t = await makeUpdater();
    t.updater.startUpdate();
    await settle();
    t.updater.acknowledgeSuccess();
    expect(t.state().experience).toBe("upToDate");
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state().logLines[0]).toMatch(/^Device: fw=1\.5\.0,/);

    const rolled = await makeUpdater({ reboot: "rollsBack" });
    rolled.updater.startUpdate();
    await settle();
    rolled.updater.deviceConnectionChanged(false);
    rolled.updater.checkForUpdate(true);
    expect(rolled.state().experience).toBe("deviceDisconnected");
  });
});

describe("an update that does not start", () => {
  it.each<[string, (t: Awaited<ReturnType<typeof makeUpdater>>) => void, Record<string, unknown>, string[]]>([
    ["during a focus session", (t) => (t.focus.active = true), { kind: "focusSessionActive" }, []],
    [
      "while the cloud knows another run of it",
      (t) => (t.cloud.offer = release({ installationStatus: "DOWNLOADING" })),
      { kind: "installationActive", detail: "DOWNLOADING" },
      [],
    ],
    [
      "for a release without a security version",
      (t) => (t.cloud.offer = release({ securityVersion: null })),
      { kind: "manifestInvalid", detail: "Cloud firmware metadata or signing key is incomplete." },
      [],
    ],
    [
      "for a release of build 0",
      (t) => (t.cloud.offer = release({ buildNumber: 0 })),
      { kind: "manifestInvalid", detail: "Cloud release build number must be above 0." },
      [],
    ],
    [
      "for a device that names no next slot",
      (t) => t.setFacts({ ...t.facts(), nextSlot: "" }),
      { kind: "deviceInfoUnavailable" },
      [],
    ],
  ])("%s", async (_case, arrange, error, statuses) => {
    const t = await makeUpdater();
    arrange(t);
    t.updater.startUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "failed" });
    expect(t.state().error).toMatchObject(error);
    // Nothing was journaled, yet the failure stays on screen through a silent check.
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state()).toMatchObject({ stage: "failed" });
    expect(t.state().error).toMatchObject(error);
    expect(t.cloud.statuses()).toEqual(statuses);
    expect(t.documents.text(JOURNAL_DOCUMENT)).toBeUndefined();
    expect(t.commands.filter((c) => c.command === "firmware_download")).toEqual([]);
    expect(t.client.otaCalls).toEqual([]);
  });

  it("asks nothing of the device or the cloud during a focus session", async () => {
    const t = await makeUpdater();
    t.focus.active = true;
    const sent = t.client.requests.length;
    t.updater.startUpdate();
    await settle();
    expect(t.client.requests.length).toBe(sent);
    expect(t.cloud.latestCalls).toBe(0);
  });

  it("ends up to date without a report when the cloud says the installation succeeded", async () => {
    const t = await makeUpdater();
    t.cloud.offer = release({ installationStatus: "SUCCESS" });
    t.updater.startUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "alreadyUpToDate", experience: "upToDate" });
    expect(t.cloud.sent).toEqual([]);
  });

  it("continues a queued installation without a second QUEUED report", async () => {
    const t = await makeUpdater();
    t.cloud.offer = release({ installationStatus: "QUEUED" });
    t.updater.startUpdate();
    await settle();
    expect(t.cloud.statuses()[0]).toBe("DOWNLOADING");
    expect(t.state().experience).toBe("success");
  });

  it("ignores a second start while the first runs", async () => {
    const t = await makeUpdater();
    t.updater.startUpdate();
    t.updater.startUpdate();
    await settle();
    expect(t.cloud.latestCalls).toBe(1);
  });
});

describe("the download", () => {
  it.each<[string, string, Record<string, unknown>]>([
    ["NETWORK: timeout", "networkUnavailable", { experience: "networkUnavailable" }],
    ["CHECKSUM_FAILED: digest", "checksumFailed", { experience: "failed" }],
    ["MANIFEST_INVALID: size", "manifestInvalid", { experience: "failed" }],
    ["SIGNATURE_INVALID: key", "packageMissing", { experience: "failed" }],
  ])("failing with %s fails the update with %s", async (text, kind, state) => {
    const t = await makeUpdater();
    t.setDownload(() => Promise.reject(text));
    t.updater.startUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "failed", ...state });
    expect(t.state().error).toMatchObject({ kind, detail: text });
    expect(t.cloud.sent.at(-1)).toMatchObject({ status: "FAILED", prepared: false });
    expect(t.handlers.size).toBe(0);
  });

  it("moves the bar with the download's progress and stops listening afterwards", async () => {
    const t = await makeUpdater();
    const seen: Array<number | null> = [];
    t.setDownload(async () => {
      t.handlers.get("firmware://download")?.({ received: 1024, total: 4096 });
      seen.push(t.state().phaseProgress);
      t.handlers.get("firmware://verifying")?.(null);
      seen.push(t.state().phaseProgress);
      return { path: "/fw/q.bin", size: 4096 };
    });
    t.updater.startUpdate();
    await settle();
    expect(seen).toEqual([0.25, null]);
    expect(t.handlers.size).toBe(0);
  });
});
