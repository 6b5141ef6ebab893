import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CloudInstallation } from "./firmwareReleases";
import { LAST_CHECK_DOCUMENT, LAST_KNOWN_VERSION_DOCUMENT, LAST_UPDATE_DOCUMENT } from "./firmwareStore";
import { journal } from "./testJournal";
import { cloudError, makeUpdater, newFirmware, oldFirmware, release, type DeviceFacts } from "./testUpdater";
import { JOURNAL_DOCUMENT } from "./updateJournal";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});

afterEach(() => vi.useRealTimers());

const settle = (ms = 30_000) => vi.advanceTimersByTimeAsync(ms);

describe("a check", () => {
  it("offers a newer release and remembers when and what it checked", async () => {
    const t = await makeUpdater();
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state()).toMatchObject({ stage: "updateAvailable", experience: "updateAvailable", error: null });
    expect(t.state().manifest).toEqual({
      product: "Qorvex",
      hardwareModel: "esp32s3-amoled-1.64",
      chip: "esp32s3",
      firmwareVersion: "1.5.0",
      protocolVersion: 11,
      minDesktopVersion: "1.1.4",
      channel: "stable",
      required: null,
      buildId: "42",
      releaseNotes: ["Faster notes"],
    });
    expect(t.state().logLines).toEqual(["Device: fw=1.4.0, hw=esp32s3-amoled-1.64, proto=11", "Eligible release: fw=1.5.0, build=42"]);
    expect(t.documents.json(LAST_CHECK_DOCUMENT)).toBe(Date.parse("2026-03-01T10:00:00Z"));
    expect(t.documents.json(LAST_KNOWN_VERSION_DOCUMENT)).toBe("1.4.0");
    expect(t.session.store.getState().snapshot.firmwareEligibility).toBe("updateAvailable");
  });

  it.each<[string, Parameters<typeof release>[0], Partial<DeviceFacts>, Record<string, unknown>, Record<string, unknown> | null]>([
    ["no release on offer", { updateAvailable: false }, {}, { stage: "alreadyUpToDate", experience: "upToDate" }, null],
    [
      "the version the device runs",
      { version: "1.4.0" },
      {},
      { stage: "failed", experience: "failed" },
      { kind: "manifestInvalid", detail: "Cloud marked a non-newer firmware as eligible." },
    ],
    [
      "a release for another board",
      { hardwareRevision: "esp32s3-lcd-2.0" },
      {},
      { experience: "unsupportedHardware" },
      { kind: "hardwareMismatch", detail: "Expected esp32s3-amoled-1.64, got esp32s3-lcd-2.0" },
    ],
    ["a device of protocol 9", {}, { proto: 9 }, { experience: "unsupportedHardware" }, { kind: "unsupportedProtocol", detail: "Protocol 9" }],
    [
      "a release whose build number is text",
      { buildNumber: "42" as never },
      {},
      { experience: "failed" },
      { kind: "manifestInvalid", detail: "Cloud release metadata is incomplete." },
    ],
    [
      "a release without a build number",
      { buildNumber: null },
      {},
      { experience: "failed" },
      { kind: "manifestInvalid", detail: "Cloud release metadata is incomplete." },
    ],
  ])("of %s", async (_case, offer, facts, state, error) => {
    const t = await makeUpdater({ before: facts });
    t.cloud.offer = release(offer);
    t.updater.checkForUpdate();
    await settle();
    expect(t.state()).toMatchObject(state);
    if (error) expect(t.state().error).toMatchObject(error);
    else expect(t.state().error).toBeNull();
  });

  it.each<[string, unknown, string, string]>([
    ["unreachable", cloudError("unavailable", "NETWORK"), "networkUnavailable", "networkUnavailable"],
    ["refusing", cloudError("rejected", "DEVICE_UNKNOWN"), "failed", "DEVICE_UNKNOWN"],
    ["answering nonsense", cloudError("invalidResponse"), "failed", "INVALID_CLOUD_RESPONSE"],
  ])("with the cloud %s fails it", async (_case, failure, experience, code) => {
    const t = await makeUpdater();
    vi.spyOn(t.cloud, "latest").mockRejectedValue(failure);
    t.updater.checkForUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "failed", experience });
    expect(t.state().error?.diagnosticCode).toBe(code === "networkUnavailable" ? "NETWORK_UNAVAILABLE" : code);
    expect(t.state().logLines.some((line) => line.startsWith("CHECK WARNING: "))).toBe(true);
    expect(t.session.store.getState().snapshot.firmwareEligibility).toBe("error");
  });

  it.each([
    [false, "Qorvexni USB orqali ulang, keyin yana tekshiring."],
    [true, null],
  ])("without a device (silent %s) shows the notice %s", async (silent, notice) => {
    const t = await makeUpdater();
    await t.session.disconnect();
    t.updater.checkForUpdate(silent);
    await settle();
    expect(t.state()).toMatchObject({ stage: "idle", experience: "deviceDisconnected", notice });
    expect(t.session.store.getState().snapshot.firmwareEligibility).toBe("unavailable");
    expect(t.cloud.latestCalls).toBe(0);
  });
});

function installation(status: string, fields: Partial<CloudInstallation> = {}): CloudInstallation {
  return {
    id: journal.installationID,
    serial: journal.serial,
    status,
    failureCode: null,
    fromVersion: journal.fromVersion,
    toVersion: journal.targetVersion,
    firmwareRelease: {
      id: journal.releaseID,
      version: journal.targetVersion,
      buildNumber: journal.targetBuild,
      hardwareRevision: journal.hardware,
      status: "ROLLING_OUT",
    },
    ...fields,
  };
}

describe("recovery of an interrupted update at a check", () => {
  it.each<[string, Partial<typeof journal>, string, DeviceFacts, Record<string, unknown>, string[]]>([
    [
      "the new firmware confirmed by the cloud settles, then the check goes on",
      { mayHaveCommitted: true },
      "SUCCESS",
      newFirmware,
      { experience: "updateAvailable", interrupted: false },
      [],
    ],
    [
      "the new firmware reported in lower case settles just the same",
      { mayHaveCommitted: true },
      "SUCCESS",
      { ...newFirmware, otaState: "idle" },
      { experience: "updateAvailable", interrupted: false },
      [],
    ],
    [
      "the new firmware the cloud has not confirmed needs confirmation",
      { mayHaveCommitted: true },
      "VALIDATING",
      newFirmware,
      { experience: "failed", interrupted: true, recoveryBlocked: true, recoveryPaused: false },
      [],
    ],
    [
      "the old firmware after a cut transfer is reported and may be retried",
      {},
      "TRANSFERRING",
      { ...oldFirmware, otaState: "idle" },
      { experience: "failed", interrupted: true, recoveryBlocked: false },
      ["FAILED"],
    ],
    [
      "a rollback the cloud knows settles",
      { mayHaveCommitted: true },
      "ROLLED_BACK",
      oldFirmware,
      { experience: "updateAvailable", interrupted: false },
      [],
    ],
  ])("%s", async (_case, changes, status, facts, state, reports) => {
    const t = await makeUpdater();
    t.documents.save(JOURNAL_DOCUMENT, { ...journal, ...changes });
    t.cloud.installation = installation(status);
    t.setFacts(facts);
    t.cloud.offer = release({ version: "1.6.0" });
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state()).toMatchObject(state);
    expect(t.cloud.statuses()).toEqual(reports);
    if (reports.length > 0) expect(t.cloud.sent[0].failureReason).toBe("DESKTOP_PROCESS_INTERRUPTED");
    const settled = state.interrupted === false;
    expect(t.documents.text(JOURNAL_DOCUMENT) === undefined).toBe(settled);
    if (!settled) expect(t.state().activeUpdate).toEqual({ fromVersion: "1.4.0", targetVersion: "1.5.0", targetBuild: "42", releaseID: "rel_1.5.0" });
  });

  it("blocks a retry when the cloud cannot be asked about a stored journal", async () => {
    const t = await makeUpdater();
    t.documents.save(JOURNAL_DOCUMENT, journal);
    vi.spyOn(t.cloud, "installationSnapshot").mockRejectedValue(cloudError("unavailable", "NETWORK"));
    t.updater.checkForUpdate();
    await settle();
    expect(t.state()).toMatchObject({ stage: "failed", interrupted: true, recoveryBlocked: true, error: null });
    expect(t.state().logLines.at(-1)).toBe("RECOVERY: confirmation unavailable; no automatic retry.");
    expect(t.cloud.latestCalls).toBe(0);
  });

  it("blocks a retry when the cloud's record lacks what recovery compares", async () => {
    const t = await makeUpdater();
    t.documents.save(JOURNAL_DOCUMENT, journal);
    t.cloud.installation = { ...installation("FAILED"), firmwareRelease: { id: "rel_1.5.0" } as never };
    t.updater.checkForUpdate();
    await settle();
    expect(t.state()).toMatchObject({ interrupted: true, recoveryBlocked: true });
    expect(t.cloud.sent).toEqual([]);
  });

  it("treats a stored journal that is not valid as an interruption, not as no update", async () => {
    const t = await makeUpdater();
    t.documents.save(JOURNAL_DOCUMENT, { ...journal, targetBuild: 0 });
    t.updater.checkForUpdate();
    await settle();
    expect(t.state()).toMatchObject({ interrupted: true, recoveryBlocked: true });
  });

  it("hides a dismissed interruption from a silent check, and retries one that may be retried", async () => {
    const t = await makeUpdater();
    t.documents.save(JOURNAL_DOCUMENT, journal);
    t.cloud.installation = installation("FAILED");
    t.updater.checkForUpdate();
    await settle();
    expect(t.state()).toMatchObject({ interrupted: true, recoveryBlocked: false });

    t.updater.dismissInterruption();
    expect(t.documents.json(JOURNAL_DOCUMENT)).toMatchObject({ dismissed: true });
    t.updater.checkForUpdate(true);
    await settle();
    expect(t.state()).toMatchObject({ interrupted: false, stage: "idle", experience: "upToDate" });

    t.updater.checkForUpdate(false);
    await settle();
    expect(t.state()).toMatchObject({ interrupted: true });
    t.updater.retryInterrupted();
    await settle();
    expect(t.documents.text(JOURNAL_DOCUMENT)).toBeUndefined();
    expect(t.state()).toMatchObject({ interrupted: false, experience: "updateAvailable" });
  });

  it("rebuilds the journal of an installation the operator cancelled", async () => {
    const t = await makeUpdater();
    t.cloud.installation = installation("FAILED", { failureCode: "USER_CANCELLED_BY_OPERATOR" });
    t.updater.checkForUpdate();
    await settle();
    expect(t.documents.json(JOURNAL_DOCUMENT)).toEqual({ ...journal, fromSlot: "ota_0", targetSlot: "ota_1" });
    expect(t.state()).toMatchObject({ interrupted: true });
    expect(t.state().logLines.at(-1)).toBe("RECOVERY: FAILED; USER_CANCELLED_BY_OPERATOR; ROLLING_OUT");
  });
});

describe("the panel between jobs", () => {
  it("follows the link, returns to up to date after a success, and loads its documents", async () => {
    const t = await makeUpdater();
    t.documents.save(LAST_CHECK_DOCUMENT, 1234);
    t.documents.save(LAST_UPDATE_DOCUMENT, "not a time");
    t.updater.init();
    expect(t.updater.store.getState()).toMatchObject({ lastFirmwareCheckAt: 1234, lastFirmwareUpdateAt: null });
    expect(t.state().checkedAt).toBe(1234);

    t.updater.deviceConnectionChanged(true);
    expect(t.state()).toMatchObject({ experience: "checking", stage: "checkingDevice" });
    t.updater.deviceConnectionChanged(false);
    expect(t.state()).toMatchObject({ experience: "deviceDisconnected", stage: "idle" });

    t.updater.checkForUpdate();
    await settle();
    t.updater.startUpdate();
    await settle(120_000);
    expect(t.state().experience).toBe("success");
    t.updater.deviceConnectionChanged(false);
    expect(t.state().experience).toBe("deviceDisconnected");
  });

  it("acknowledges a success", async () => {
    const t = await makeUpdater();
    t.updater.startUpdate();
    await settle(120_000);
    t.updater.acknowledgeSuccess();
    expect(t.state()).toMatchObject({ stage: "alreadyUpToDate", experience: "upToDate", activeUpdate: null, manifest: null });
  });
});
