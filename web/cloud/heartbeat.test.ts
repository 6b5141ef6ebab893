import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PRACTICE_PORT } from "../device/testing";
import { createStore } from "../shared/kit/store";
import {
  createHeartbeat,
  postDeviceHeartbeat,
  type HeartbeatDeviceInfo,
  type HeartbeatReport,
} from "./heartbeat";
import { FakeCloud, respond } from "./testCloud";

const proof = "ab".repeat(32);

function fakeDevice(portPath: string | null = "/dev/ttyACM0") {
  const store = createStore(() => ({ snapshot: { connectionState: portPath ? "connected" : "disconnected", portPath } }));
  const info: HeartbeatDeviceInfo = {
    deviceId: "QRV-0001",
    firmwareVersion: "1.4.0",
    buildNumber: 57,
    hardwareModel: "S3-R2",
    activeSlot: "ota_0",
  };
  const reported: string[] = [];
  const device = {
    store,
    info,
    reported,
    proofPayloads: [] as string[],
    proofGate: null as Promise<void> | null,
    infoAt: [] as number[],
    requestFirmwareInfo: vi.fn(async () => {
      device.infoAt.push(Date.now());
      return { ...info };
    }),
    async requestCloudProof(payload: string) {
      device.proofPayloads.push(payload);
      if (device.proofGate) await device.proofGate;
      return proof;
    },
    heartbeatStarted: () => reported.push("started"),
    heartbeatSucceeded: () => reported.push("online"),
    heartbeatFailed: () => reported.push("error"),
    connect(path: string | null) {
      store.setState({ snapshot: { connectionState: path ? "connected" : "disconnected", portPath: path } });
    },
  };
  return device;
}

interface Posted {
  report: HeartbeatReport;
  timestamp: string;
  proof: string;
  at: number;
}

function setUp(answers: unknown[] = [], portPath?: string | null) {
  const device = fakeDevice(portPath);
  const posts: Posted[] = [];
  let answer: unknown = { accepted: true };
  const post = vi.fn(async (report: HeartbeatReport, timestamp: string, sentProof: string) => {
    posts.push({ report, timestamp, proof: sentProof, at: Date.now() });
    const next = answers.length > 0 ? answers.shift() : answer;
    if (next instanceof Error) throw next;
    return next;
  });
  const heartbeat = createHeartbeat({ device, post, appVersion: "1.1.4" });
  return {
    device,
    posts,
    heartbeat,
    setAnswer: (value: unknown) => (answer = value),
    // Seconds between consecutive posts.
    gaps: () => posts.slice(1).map((entry, index) => (entry.at - posts[index].at) / 1000),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});

afterEach(() => {
  vi.useRealTimers();
});

describe("heartbeat schedule", () => {
  it.each([
    [{ accepted: true, nextHeartbeatSeconds: 10 }, 30],
    [{ accepted: true, nextHeartbeatSeconds: 1000 }, 600],
    [{ accepted: true }, 300],
    [{ accepted: true, nextHeartbeatSeconds: null }, 300],
    [{ accepted: true, nextHeartbeatSeconds: "45" }, 300],
    [{ accepted: true, nextHeartbeatSeconds: 90 }, 90],
  ])("after %j waits %i s", async (answer, seconds) => {
    const { heartbeat, posts, setAnswer, device } = setUp();
    setAnswer(answer);
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(posts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(seconds * 1000 - 500);
    expect(posts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(500);
    expect(posts).toHaveLength(2);
    expect(device.reported.slice(0, 3)).toEqual(["started", "online", "online"]);
    heartbeat.stop();
  });

  it("backs off 5, 15, 30, 60, 120, 300, 300 s after failures and starts over after a success", async () => {
    const { heartbeat, posts, device, setAnswer } = setUp();
    const infoGaps = () => device.infoAt.slice(1).map((at, index) => (at - device.infoAt[index]) / 1000);
    device.info.deviceId = "ESP-0001";
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync((5 + 15 + 30 + 60 + 120 + 300 + 300) * 1000);
    // Nothing was posted: a device that is not ours cannot sign.
    expect(posts).toHaveLength(0);
    expect(infoGaps()).toEqual([5, 15, 30, 60, 120, 300, 300]);
    expect(device.reported.filter((entry) => entry === "error")).toHaveLength(8);

    device.info.deviceId = "QRV-0001";
    setAnswer({ accepted: true, nextHeartbeatSeconds: 30 });
    await vi.advanceTimersByTimeAsync(300 * 1000);
    expect(posts).toHaveLength(1);
    expect(device.reported.at(-1)).toBe("online");
    device.info.deviceId = "ESP-0001";
    await vi.advanceTimersByTimeAsync((30 + 5 + 15) * 1000);
    expect(infoGaps().slice(-3)).toEqual([30, 5, 15]);
    heartbeat.stop();
  });

  it("counts a refused answer as a failure and resets the delays after a success", async () => {
    const { heartbeat, posts, gaps } = setUp([
      { accepted: false },
      { accepted: false },
      { accepted: true, nextHeartbeatSeconds: 40 },
      new Error("NETWORK: connect"),
      { accepted: true, nextHeartbeatSeconds: 40 },
    ]);
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(5000 + 15000 + 40000 + 5000);
    expect(posts).toHaveLength(5);
    expect(gaps()).toEqual([5, 15, 40, 5]);
    heartbeat.stop();
  });

  it("waits 30 s without counting a failure while a firmware update owns the port", async () => {
    const { heartbeat, device, posts, gaps } = setUp([new Error("NETWORK: timeout")]);
    const busy = Object.assign(new Error("busy"), { code: "OTA_SESSION_BUSY" });
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(0);
    device.requestFirmwareInfo.mockRejectedValueOnce(busy);
    await vi.advanceTimersByTimeAsync(5000);
    expect(device.reported).toEqual(["started", "error"]);
    await vi.advanceTimersByTimeAsync(30000);
    // The failure count stayed at one: the delay after the next failure is still the second.
    expect(posts).toHaveLength(2);
    expect(gaps()).toEqual([35]);
    expect(device.reported).toEqual(["started", "error", "online"]);
    heartbeat.stop();
  });
});

describe("heartbeat loop per connection", () => {
  it("keeps the loop for the same port and replaces it for another", async () => {
    const { heartbeat, posts, device } = setUp();
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(1000);
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(1000);
    expect(posts).toHaveLength(1);

    device.connect("/dev/ttyACM1");
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(posts).toHaveLength(2);
    // The old loop ends in its wait and never posts again.
    await vi.advanceTimersByTimeAsync(300 * 1000);
    expect(posts).toHaveLength(3);
    heartbeat.stop();
  });

  it("never beats for the practice device, and sendNow there fails without a proof", async () => {
    const { heartbeat, posts, device } = setUp([], PRACTICE_PORT.path);
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(600 * 1000);
    expect(posts).toHaveLength(0);
    expect(device.reported).toEqual([]);
    await expect(heartbeat.sendNow()).rejects.toMatchObject({ kind: "hardwareProofUnavailable" });
  });

  it("stop during a wait ends the loop within 500 ms", async () => {
    const { heartbeat, posts } = setUp();
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(1000);
    heartbeat.stop();
    await vi.advanceTimersByTimeAsync(500);
    expect(vi.getTimerCount()).toBe(0);
    expect(posts).toHaveLength(1);
  });

  it("a disconnection during the proof ends the loop without reporting a failure", async () => {
    const { heartbeat, posts, device } = setUp();
    let release!: () => void;
    device.proofGate = new Promise<void>((resolve) => (release = resolve));
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(0);
    device.connect(null);
    release();
    await vi.advanceTimersByTimeAsync(600 * 1000);
    expect(posts).toHaveLength(0);
    expect(device.reported).toEqual(["started"]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("heartbeat report", () => {
  it("signs the timestamp, device id, firmware and uptime since the connection", async () => {
    const { heartbeat, posts, device } = setUp([{ accepted: true, nextHeartbeatSeconds: 60 }]);
    heartbeat.connectionChanged();
    await vi.advanceTimersByTimeAsync(60 * 1000);
    expect(posts).toHaveLength(2);
    const second = posts[1];
    expect(second.report).toEqual({
      serial: "QRV-0001",
      firmwareVersion: "1.4.0",
      firmwareBuildNumber: 57,
      hardwareRevision: "S3-R2",
      otaSlot: "ota_0",
      appVersion: "1.1.4",
      uptime: 60,
      status: "healthy",
    });
    expect(second.timestamp).toBe(String(Date.parse("2026-03-01T10:01:00Z")));
    expect(device.proofPayloads[1]).toBe(`${second.timestamp}.QRV-0001.1.4.0.60`);
    expect(second.proof).toBe(proof);
    heartbeat.stop();
  });

  it("sendNow with no running loop reports an uptime of 0", async () => {
    const { heartbeat, posts, device } = setUp();
    await expect(heartbeat.sendNow()).resolves.toBeNull();
    expect(posts[0].report.uptime).toBe(0);
    expect(device.proofPayloads[0]).toMatch(/\.0$/);
    expect(device.reported).toEqual(["online"]);
  });

  it("sendNow reports its failure after setting the cloud state", async () => {
    const { heartbeat, device } = setUp([{ accepted: false }]);
    await expect(heartbeat.sendNow()).rejects.toMatchObject({ kind: "invalidResponse" });
    expect(device.reported).toEqual(["error"]);
  });
});

describe("heartbeat request", () => {
  const report: HeartbeatReport = {
    serial: "QRV-0001",
    firmwareVersion: "1.4.0",
    firmwareBuildNumber: null,
    hardwareRevision: "S3-R2",
    otaSlot: null,
    appVersion: "1.1.4",
    uptime: 12,
    status: "healthy",
  };

  it("posts the report with the proof headers, leaving out what the device did not give", async () => {
    const cloud = new FakeCloud().on("POST devices/heartbeat", respond(200, { accepted: true, nextHeartbeatSeconds: 60 }));
    await expect(postDeviceHeartbeat(report, "1700000000000", proof, cloud.transport)).resolves.toEqual({
      accepted: true,
      nextHeartbeatSeconds: 60,
    });
    const [sent] = cloud.sent("POST devices/heartbeat");
    expect(sent.json).toEqual({
      serial: "QRV-0001",
      firmwareVersion: "1.4.0",
      hardwareRevision: "S3-R2",
      appVersion: "1.1.4",
      uptime: 12,
      status: "healthy",
    });
    expect(sent.header("x-qorvex-timestamp")).toBe("1700000000000");
    expect(sent.header("x-qorvex-proof")).toBe(proof);
    expect(sent.timeoutMs).toBe(15000);
  });

  it("keeps the build number and slot when the device gave them", async () => {
    const cloud = new FakeCloud().on("POST devices/heartbeat", respond(200, { accepted: true }));
    await postDeviceHeartbeat({ ...report, firmwareBuildNumber: 57, otaSlot: "ota_1" }, "1", proof, cloud.transport);
    expect(cloud.sent("POST devices/heartbeat")[0].json).toMatchObject({ firmwareBuildNumber: 57, otaSlot: "ota_1" });
  });
});
