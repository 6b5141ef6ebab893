// The device heartbeat: while a real device is connected, the cloud hears of it at the
// interval it asks for, each report signed by the device itself. The outcome is the device
// snapshot's cloud state; the firmware updater sends one on demand after an update.
import { isPracticePort } from "../device/public";
import { CloudError } from "../shared/cloudError";
import type { ObservableStore } from "../shared/feature/startServices";
import { answerObject, cloudJson, programTransport, type CloudTransport } from "./cloudRequest";
import { proofHeaders, signDeviceCall } from "./deviceProof";
import { errorCodes } from "../core/errorCodes";

export const HEARTBEAT_FALLBACK_SECONDS = 300;
export const HEARTBEAT_MIN_SECONDS = 30;
export const HEARTBEAT_MAX_SECONDS = 600;
export const HEARTBEAT_RETRY_SECONDS: readonly number[] = [5, 15, 30, 60, 120, 300];
export const HEARTBEAT_BUSY_SECONDS = 30;
const waitStepMs = 500;
const deviceIdPrefix = "QRV-";

export interface HeartbeatDeviceInfo {
  deviceId: string | null;
  firmwareVersion: string;
  buildNumber: number | null;
  hardwareModel: string;
  activeSlot: string | null;
}

// What the heartbeat uses of the device session.
export interface HeartbeatDevice {
  store: ObservableStore<{ snapshot: { connectionState: string; portPath: string | null } }>;
  requestFirmwareInfo(): Promise<HeartbeatDeviceInfo>;
  requestCloudProof(payload: string): Promise<string>;
  heartbeatStarted(): void;
  heartbeatSucceeded(time?: number): void;
  heartbeatFailed(): void;
}

export interface HeartbeatReport {
  serial: string;
  firmwareVersion: string;
  firmwareBuildNumber: number | null;
  hardwareRevision: string;
  otaSlot: string | null;
  appVersion: string;
  uptime: number;
  status: "healthy";
}

// Posts one report with its proof headers; gives the parsed answer.
export type PostHeartbeat = (report: HeartbeatReport, timestamp: string, proof: string) => Promise<unknown>;

export interface HeartbeatOptions {
  device: HeartbeatDevice;
  post: PostHeartbeat;
  appVersion: string;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
}

// The connection changed under a heartbeat; the loop ends without reporting anything.
export class HeartbeatCancelled extends Error {
  override readonly name = "HeartbeatCancelled";
}

const heartbeatTimeoutMs = 15000;

// Sends one report; build number and slot are left out when the device did not give them.
export function postDeviceHeartbeat(
  report: HeartbeatReport,
  timestamp: string,
  proof: string,
  transport: CloudTransport = programTransport,
): Promise<unknown> {
  const { firmwareBuildNumber, otaSlot, ...required } = report;
  return cloudJson(
    "devices/heartbeat",
    {
    method: "POST",
    body: {
      ...required,
      ...(firmwareBuildNumber === null ? {} : { firmwareBuildNumber }),
      ...(otaSlot === null ? {} : { otaSlot }),
    },
    headers: proofHeaders({ timestamp, proof }),
    timeoutMs: heartbeatTimeoutMs,
    },
    transport,
  );
}

export function successIntervalSeconds(next: unknown): number {
  const seconds = typeof next === "number" && Number.isFinite(next) ? next : HEARTBEAT_FALLBACK_SECONDS;
  return Math.min(Math.max(seconds, HEARTBEAT_MIN_SECONDS), HEARTBEAT_MAX_SECONDS);
}

// `failures` counts consecutive failures from 1.
export function retryDelaySeconds(failures: number): number {
  const table = HEARTBEAT_RETRY_SECONDS;
  return table[Math.min(Math.max(failures, 1), table.length) - 1];
}

function isOtaBusy(failure: unknown): boolean {
  return typeof failure === "object" && failure !== null && (failure as { code?: unknown }).code === errorCodes.otaSessionBusy;
}

interface Loop {
  port: string;
  cancelled: boolean;
}

export function createHeartbeat({ device, post, appVersion, now = Date.now, sleep }: HeartbeatOptions) {
  const wait = sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  let running: Loop | null = null;
  // When the running loop's connection began; 0 while no loop runs.
  let startedAt = 0;

  const snapshot = () => device.store.getState().snapshot;
  const realPort = (): string | null => {
    const { connectionState, portPath } = snapshot();
    return connectionState === "connected" && portPath && !isPracticePort(portPath) ? portPath : null;
  };
  const stillOn = (port: string) => snapshot().connectionState === "connected" && snapshot().portPath === port;

  // Without a running loop there is no connection start to count from.
  const uptimeSeconds = () => (startedAt > 0 ? Math.max(0, Math.floor((now() - startedAt) / 1000)) : 0);

  async function sendHeartbeatOnce(port: string): Promise<number | null> {
    if (!stillOn(port)) throw new HeartbeatCancelled();
    const info = await device.requestFirmwareInfo();
    if (!info.deviceId?.startsWith(deviceIdPrefix) || !stillOn(port)) throw new CloudError("hardwareProofUnavailable");
    const uptime = uptimeSeconds();
    const signed = await signDeviceCall(
      info,
      [info.firmwareVersion, String(uptime)],
      (payload) => device.requestCloudProof(payload),
      now,
    );
    if (!stillOn(port)) throw new HeartbeatCancelled();
    const answer = await post(
      {
        serial: info.deviceId,
        firmwareVersion: info.firmwareVersion,
        firmwareBuildNumber: info.buildNumber,
        hardwareRevision: info.hardwareModel,
        otaSlot: info.activeSlot,
        appVersion,
        uptime,
        status: "healthy",
      },
      signed.timestamp,
      signed.proof,
    );
    const fields = answerObject(answer);
    if (fields.accepted !== true) throw new CloudError("invalidResponse");
    const next = fields.nextHeartbeatSeconds;
    return typeof next === "number" && Number.isFinite(next) ? next : null;
  }

  async function run(loop: Loop): Promise<void> {
    let failures = 0;
    while (!loop.cancelled) {
      let seconds: number;
      try {
        const next = await sendHeartbeatOnce(loop.port);
        device.heartbeatSucceeded(now());
        failures = 0;
        seconds = successIntervalSeconds(next);
      } catch (failure) {
        if (loop.cancelled || failure instanceof HeartbeatCancelled) break;
        if (isOtaBusy(failure)) {
          seconds = HEARTBEAT_BUSY_SECONDS;
        } else {
          device.heartbeatFailed();
          failures += 1;
          seconds = retryDelaySeconds(failures);
        }
      }
      for (let waited = 0; waited < seconds * 1000 && !loop.cancelled; waited += waitStepMs) {
        await wait(waitStepMs);
      }
    }
    if (running === loop) running = null;
  }

  function stop(): void {
    if (running) running.cancelled = true;
    running = null;
    startedAt = 0;
  }

  function connectionChanged(): void {
    const port = realPort();
    if (port === null) {
      stop();
      return;
    }
    if (running && running.port === port && !running.cancelled) return;
    stop();
    const loop: Loop = { port, cancelled: false };
    running = loop;
    startedAt = now();
    device.heartbeatStarted();
    void run(loop);
  }

  async function sendNow(): Promise<number | null> {
    const port = realPort();
    if (port === null) throw new CloudError("hardwareProofUnavailable");
    try {
      const next = await sendHeartbeatOnce(port);
      device.heartbeatSucceeded(now());
      return next;
    } catch (failure) {
      device.heartbeatFailed();
      throw failure;
    }
  }

  return { connectionChanged, sendNow, stop, sendHeartbeatOnce };
}

export type Heartbeat = ReturnType<typeof createHeartbeat>;
