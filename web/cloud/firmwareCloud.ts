// The firmware release operations the updater calls: the latest release for a device, the
// state of its current installation, and the reports of each stage of an update.
import { appVersion } from "../core/bridge";
import { CloudError } from "../shared/cloudError";
import type { FirmwareCloud, PreparedFirmwareReport } from "../shared/feature/firmwareCloud";
import { answerObject, cloudJson, programTransport, type CloudTransport } from "./cloudRequest";
import { proofHeaders, requireDeviceId, signDeviceCall } from "./deviceProof";

const firmwareChannel = "STABLE";
const readTimeoutMs = 20000;
const reportTimeoutMs = 15000;
const resubmitDelayMs = 350;

export interface FirmwareCloudEnv {
  transport?: CloudTransport;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  appVersion?: string;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createFirmwareCloud(env: FirmwareCloudEnv = {}): FirmwareCloud {
  const transport = env.transport ?? programTransport;
  const now = env.now ?? Date.now;
  const sleep = env.sleep ?? wait;
  const version = env.appVersion ?? appVersion;

  async function sendReport(prepared: PreparedFirmwareReport): Promise<void> {
    const body: Record<string, string> = {
      serial: prepared.serial,
      releaseId: prepared.releaseId,
      installationId: prepared.installationId,
      status: prepared.status,
      fromVersion: prepared.fromVersion,
    };
    if (prepared.failureReason !== undefined) body.failureReason = prepared.failureReason;
    const answer = answerObject(
      await cloudJson("firmware/report", { body, headers: proofHeaders(prepared), timeoutMs: reportTimeoutMs }, transport),
    );
    if (answer.accepted !== true) throw new CloudError("invalidResponse");
  }

  const cloud: FirmwareCloud = {
    async latest(info, prove) {
      const signed = await signDeviceCall(info, [info.firmwareVersion ?? ""], prove, now);
      const query = {
        serial: requireDeviceId(info),
        hardwareRevision: info.hardwareModel ?? undefined,
        currentFirmware: info.firmwareVersion ?? undefined,
        appVersion: version,
        channel: firmwareChannel,
      };
      const answer = await cloudJson(
        "firmware/latest",
        { query, headers: proofHeaders(signed), timeoutMs: readTimeoutMs },
        transport,
      );
      return answerObject(answer);
    },

    async installationSnapshot(info, installationId, prove) {
      const signed = await signDeviceCall(info, [`installation-status.${installationId ?? "latest"}`], prove, now);
      const query = { serial: requireDeviceId(info), installationId: installationId ?? undefined };
      const answer = answerObject(
        await cloudJson(
          "firmware/installations/current",
          { query, headers: proofHeaders(signed), timeoutMs: readTimeoutMs },
          transport,
        ),
      );
      if (answer.installation === undefined || answer.installation === null) return null;
      return answerObject(answer.installation);
    },

    async prepareReport(report, info, prove) {
      const signed = await signDeviceCall(
        info,
        [report.releaseId, report.installationId, report.status],
        prove,
        now,
      );
      return { serial: requireDeviceId(info), ...report, ...signed };
    },

    // A call that got no answer is sent once more with the same signature, which the cloud
    // accepts as the same report.
    async submit(prepared) {
      try {
        await sendReport(prepared);
      } catch (error) {
        if (!(error instanceof CloudError) || error.kind !== "unavailable") throw error;
        await sleep(resubmitDelayMs);
        await sendReport(prepared);
      }
    },

    async report(report, info, prove) {
      await cloud.submit(await cloud.prepareReport(report, info, prove));
    },
  };
  return cloud;
}

export const firmwareCloud: FirmwareCloud = createFirmwareCloud();
