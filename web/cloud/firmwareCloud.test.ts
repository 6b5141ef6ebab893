import { describe, expect, it, vi } from "vitest";
import { CloudError } from "../shared/cloudError";
import type { FirmwareReport } from "../shared/feature/firmwareCloud";
import { createFirmwareCloud } from "./firmwareCloud";
import { FakeCloud, respond } from "./testCloud";

const info = { deviceId: "QX-0042", firmwareVersion: "1.4.0", hardwareModel: "esp32s3-amoled-1.64" };
const proof = "c0ffee".padEnd(64, "0");
const report: FirmwareReport = { releaseId: "rel-15", installationId: "inst-9", status: "REBOOTING", fromVersion: "1.4.0" };

function setup() {
  const cloud = new FakeCloud();
  const sleep = vi.fn(() => Promise.resolve());
  const prove = vi.fn((_payload: string) => Promise.resolve(proof));
  const firmware = createFirmwareCloud({ transport: cloud.transport, now: () => 1767000000123, sleep, appVersion: "1.1.4" });
  return { cloud, sleep, prove, firmware };
}

describe("firmwareCloud signs each call with the device", () => {
  it("asks for the latest release with the device's facts and the proof over its firmware version", async () => {
    const { cloud, prove, firmware } = setup();
    cloud.on("GET firmware/latest", respond(200, { updateAvailable: true, version: "1.5.0" }));
    expect(await firmware.latest(info, prove)).toEqual({ updateAvailable: true, version: "1.5.0" });
    expect(prove).toHaveBeenCalledWith("1767000000123.QX-0042.1.4.0");
    const [sent] = cloud.requests;
    expect(Object.fromEntries(sent.query)).toEqual({
      serial: "QX-0042", hardwareRevision: "esp32s3-amoled-1.64", currentFirmware: "1.4.0", appVersion: "1.1.4", channel: "STABLE",
    });
    expect([sent.header("x-qorvex-timestamp"), sent.header("x-qorvex-proof"), sent.timeoutMs]).toEqual(["1767000000123", proof, 20000]);
  });

  it.each<[string, string | null, string, Record<string, string>, unknown, unknown]>([
    ["with an installation id", "inst-9", "installation-status.inst-9", { serial: "QX-0042", installationId: "inst-9" },
      { installation: { id: "inst-9", status: "SUCCESS" } }, { id: "inst-9", status: "SUCCESS" }],
    ["without one it asks for the latest", null, "installation-status.latest", { serial: "QX-0042" }, {}, null],
    ["a null installation", null, "installation-status.latest", { serial: "QX-0042" }, { installation: null }, null],
  ])("reads the installation snapshot %s", async (_case, id, part, query, answer, expected) => {
    const { cloud, prove, firmware } = setup();
    cloud.on("GET firmware/installations/current", respond(200, answer));
    expect(await firmware.installationSnapshot(info, id, prove)).toEqual(expected);
    expect(prove).toHaveBeenCalledWith(`1767000000123.QX-0042.${part}`);
    expect(Object.fromEntries(cloud.requests[0].query)).toEqual(query);
  });

  it.each<[string, () => Promise<unknown>]>([
    ["latest", () => setup().firmware.latest({ ...info, deviceId: null }, vi.fn())],
    ["a snapshot", () => setup().firmware.installationSnapshot({ ...info, deviceId: "" }, null, vi.fn())],
    ["a report", () => setup().firmware.prepareReport(report, {}, vi.fn())],
  ])("without a device id %s is hardwareProofUnavailable", async (_case, run) => {
    await expect(run()).rejects.toMatchObject({ kind: "hardwareProofUnavailable" });
  });

  it.each([
    ["an installation that is not an object", "GET firmware/installations/current", { installation: "x" }],
    ["a release that is a list", "GET firmware/latest", []],
  ])("refuses %s as invalidResponse", async (_case, route, answer) => {
    const { cloud, prove, firmware } = setup();
    cloud.on(route, respond(200, answer));
    const run = route.endsWith("latest") ? firmware.latest(info, prove) : firmware.installationSnapshot(info, null, prove);
    await expect(run).rejects.toMatchObject({ kind: "invalidResponse" });
  });
});

describe("firmware reports", () => {
  it("prepares a report while the device answers and sends it later with the same proof", async () => {
    const { cloud, prove, firmware } = setup();
    const prepared = await firmware.prepareReport({ ...report, failureReason: "power" }, info, prove);
    expect(prove).toHaveBeenCalledWith("1767000000123.QX-0042.rel-15.inst-9.REBOOTING");
    cloud.on("POST firmware/report", respond(200, { accepted: true }));
    await firmware.submit(prepared);
    const [sent] = cloud.requests;
    expect(sent.json).toEqual({
      serial: "QX-0042", releaseId: "rel-15", installationId: "inst-9", status: "REBOOTING", fromVersion: "1.4.0", failureReason: "power",
    });
    expect([sent.header("x-qorvex-timestamp"), sent.header("x-qorvex-proof"), sent.timeoutMs]).toEqual(["1767000000123", proof, 15000]);
  });

  it("sends no failureReason when the report has none", async () => {
    const { cloud, prove, firmware } = setup();
    cloud.on("POST firmware/report", respond(200, { accepted: true }));
    await firmware.report(report, info, prove);
    expect(Object.keys(cloud.requests[0].json as object)).not.toContain("failureReason");
  });

  it.each<[string, unknown[], number, string | null]>([
    ["unavailable once, then accepted", [{ fail: "NETWORK: reset" }, respond(200, { accepted: true })], 2, null],
    ["unavailable twice", [{ fail: "NETWORK: reset" }, { fail: "NETWORK: timeout" }], 2, "unavailable"],
    ["an answer that is not accepted", [respond(200, { accepted: false })], 1, "invalidResponse"],
    ["an answer without accepted", [respond(200, {})], 1, "invalidResponse"],
    ["a refusal", [respond(403, { error: { code: "PROOF_INVALID" } }), respond(200, { accepted: true })], 1, "rejected"],
  ])("submit with %s", async (_case, answers, attempts, failure) => {
    const { cloud, prove, firmware, sleep } = setup();
    cloud.on("POST firmware/report", ...(answers as Parameters<FakeCloud["on"]>[1][]));
    const prepared = await firmware.prepareReport(report, info, prove);
    const outcome = await firmware.submit(prepared).then(() => null, (error: CloudError) => error.kind);
    expect(outcome).toBe(failure);
    expect(cloud.requests).toHaveLength(attempts);
    if (attempts === 2) {
      expect(sleep).toHaveBeenCalledWith(350);
      expect(cloud.requests[1].body).toBe(cloud.requests[0].body);
      expect(cloud.requests[1].headers).toEqual(cloud.requests[0].headers);
    }
  });
});
