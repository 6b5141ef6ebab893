// A firmware updater for tests: a real device session over the scripted serial client, a
// device that answers INFO by its current facts and restarts at the end line, a scripted
// cloud that records every report, documents in memory and a download that answers at once.
import { vi } from "vitest";
import type { CommandArgs } from "../../core/bridge";
import type { LoadResult } from "../../core/documents";
import { CloudError, type CloudErrorKind } from "../../shared/cloudError";
import type {
  CloudAnswer,
  FirmwareCloud,
  FirmwareReport,
  PreparedFirmwareReport,
  ProofFunction,
} from "../../shared/feature/firmwareCloud";
import { asCall } from "../../test/fakeCall";
import { OtaProfile } from "./attemptProfile";
import type { CloudInstallation, FirmwareRelease } from "./firmwareReleases";
import type { FirmwareInfo } from "../deviceInfo";
import { FirmwareUpdater } from "./firmwareUpdater";
import { connectedSession, MemoryDocuments } from "../testSession";
import { port } from "../testSerialClient";
import { createUpdateJournal } from "./updateJournal";

export const BOARD = "esp32s3-amoled-1.64";

export function release(fields: Partial<FirmwareRelease> = {}): FirmwareRelease {
  return {
    updateAvailable: true,
    version: "1.5.0",
    buildNumber: 42,
    hardwareRevision: BOARD,
    releaseNotes: ["Faster notes"],
    releaseId: "rel-150",
    installationId: "inst-7",
    downloadUrl: "https://fw.example/qorvex-1.5.0.bin",
    size: 4096,
    sha256: "AB".repeat(32),
    signature: btoa("s".repeat(64)),
    securityVersion: 3,
    installationStatus: null,
    ...fields,
  };
}

// What the device says about itself, as INFO fields.
export interface DeviceFacts {
  fw: string;
  buildNumber: number;
  slot: string;
  nextSlot: string;
  bootState: string;
  otaState: string;
  id: string;
  proto: number;
}

export const oldFirmware: DeviceFacts = {
  fw: "1.4.0",
  buildNumber: 41,
  slot: "ota_0",
  nextSlot: "ota_1",
  bootState: "valid",
  otaState: "IDLE",
  id: "QX-01",
  proto: 11,
};

export const newFirmware: DeviceFacts = { ...oldFirmware, fw: "1.5.0", buildNumber: 42, slot: "ota_1", nextSlot: "ota_0" };

export function infoLine(facts: DeviceFacts): string {
  return (
    `QORVEX:INFO:fw=${facts.fw};hw=${BOARD};proto=${facts.proto};build=b${facts.buildNumber};` +
    `buildNumber=${facts.buildNumber};chip=esp32s3;app=qorvex;id=${facts.id};slot=${facts.slot};` +
    `nextSlot=${facts.nextSlot};bootState=${facts.bootState};otaState=${facts.otaState};otaWindow=1024`
  );
}

export class MemoryKv extends MemoryDocuments {
  loadResult<T>(key: string, fallback: T, validate: (value: unknown) => T = (value) => value as T): LoadResult<T> {
    const text = this.texts.get(key);
    if (text === undefined) return { ok: true, value: fallback };
    try {
      return { ok: true, value: validate(JSON.parse(text)) };
    } catch {
      return { ok: false };
    }
  }

  text(key: string): string | undefined {
    return this.texts.get(key);
  }

  remove(key: string): void {
    this.texts.delete(key);
  }

  json(key: string): unknown {
    const text = this.texts.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }
}

export function cloudError(kind: CloudErrorKind, code = ""): CloudError {
  return new CloudError(kind, code);
}

// A sent report: its status, failure reason, whether it was prepared earlier, and the
// device facts it was proved with (none for a prepared one).
export interface SentReport {
  status: string;
  failureReason?: string;
  prepared: boolean;
  provedWith: string | null;
}

export class ScriptedCloud implements FirmwareCloud {
  offer: FirmwareRelease = release();
  installation: CloudInstallation | null = null;
  readonly sent: SentReport[] = [];
  // Statuses whose live report fails, with the failure.
  readonly refuse = new Map<string, unknown>();
  // A pause before a prepared report is accepted, in ms.
  submitDelayMs = 0;
  latestCalls = 0;

  async latest(info: FirmwareInfo, prove: ProofFunction): Promise<CloudAnswer> {
    this.latestCalls += 1;
    await prove(`1.${info.deviceId}.${info.firmwareVersion}`);
    return { ...this.offer };
  }

  async installationSnapshot(info: FirmwareInfo, id: string | null, prove: ProofFunction): Promise<CloudAnswer | null> {
    await prove(`1.${info.deviceId}.installation-status.${id ?? "latest"}`);
    return this.installation === null ? null : { ...this.installation };
  }

  async prepareReport(report: FirmwareReport, info: FirmwareInfo, prove: ProofFunction): Promise<PreparedFirmwareReport> {
    const proof = await prove(`1.${info.deviceId}.${report.releaseId}.${report.installationId}.${report.status}`);
    return { serial: info.deviceId ?? "", ...report, timestamp: "1", proof };
  }

  async submit(prepared: PreparedFirmwareReport): Promise<void> {
    if (this.submitDelayMs > 0) await new Promise((resolve) => setTimeout(resolve, this.submitDelayMs));
    this.sent.push({ status: prepared.status, failureReason: prepared.failureReason, prepared: true, provedWith: null });
  }

  async report(report: FirmwareReport, info: FirmwareInfo, prove: ProofFunction): Promise<void> {
    await prove(`1.${info.deviceId}.${report.releaseId}.${report.installationId}.${report.status}`);
    if (this.refuse.has(report.status)) throw this.refuse.get(report.status);
    const provedWith = `${info.firmwareVersion}@${info.activeSlot}`;
    this.sent.push({ status: report.status, failureReason: report.failureReason, prepared: false, provedWith });
  }

  statuses(): string[] {
    return this.sent.map((report) => report.status);
  }
}

export type RebootOutcome = "comesBack" | "rollsBack" | "neverReturns";

export interface UpdaterSetup {
  // What the device runs after the restart at the end line.
  reboot?: RebootOutcome;
  // INFO answers with bootState "pending" after the restart this many times.
  pendingReads?: number;
  // How long the port is gone during the restart.
  rebootMs?: number;
  before?: Partial<DeviceFacts>;
}

export async function makeUpdater(setup: UpdaterSetup = {}) {
  const made = await connectedSession();
  const { session, client } = made;
  let facts: DeviceFacts = { ...oldFirmware, ...setup.before };
  let pendingReads = 0;
  const setFacts = (next: DeviceFacts) => {
    facts = next;
  };
  client.answer("QORVEX:INFO?", () => {
    if (pendingReads > 0) {
      pendingReads -= 1;
      return infoLine({ ...facts, bootState: "pending" });
    }
    return infoLine(facts);
  });
  client.answer("QORVEX:PREPARE_UPDATE", "QORVEX:UPDATE_READY");
  client.answer("QORVEX:CLOUD_PROOF:", "QORVEX:CLOUD_PROOF:" + "c".repeat(64));
  await session.requestFirmwareInfo();
  // The device acknowledges half the image, then all of it.
  const transfer = client.ota.transfer;
  client.ota.transfer = async (args) => {
    for (const sent of [args.imageSize / 2, args.imageSize]) {
      made.emit("serial://ota-progress", { sent, total: args.imageSize });
    }
    return transfer(args);
  };
  client.ota.end = async () => {
    client.otaCalls.push("end");
    const outcome = setup.reboot ?? "comesBack";
    // The device restarts: its port goes away and, unless it never returns, comes back.
    client.ports = [];
    client.openPath = null;
    if (outcome === "comesBack") facts = { ...newFirmware, id: facts.id };
    pendingReads = setup.pendingReads ?? 0;
    if (outcome !== "neverReturns") setTimeout(() => (client.ports = [port("COM5")]), setup.rebootMs ?? 1000);
    return "QORVEX:OTA_REBOOTING:1.5.0";
  };

  const cloud = new ScriptedCloud();
  const documents = new MemoryKv();
  const journal = createUpdateJournal(documents);
  const commands: Array<{ command: string; args?: CommandArgs }> = [];
  let download: (args?: CommandArgs) => Promise<unknown> = async () => ({ path: "/fw/qorvex-1.5.0.bin", size: 4096 });
  const call = asCall(async (command, args) => {
    commands.push({ command, args });
    if (command === "firmware_download") return download(args);
    return null;
  });
  const handlers = new Map<string, (payload: unknown) => void>();
  const heartbeat = { sendNow: vi.fn(async () => session.heartbeatSucceeded()) };
  const focus = { active: false };
  const updater = new FirmwareUpdater({
    device: session,
    cloud,
    documents,
    journal,
    heartbeat,
    focusActive: () => focus.active,
    call,
    listen: (name, handler) => {
      handlers.set(name, handler);
      return () => handlers.delete(name);
    },
    monotonic: () => Date.now(),
    desktopVersion: "1.1.4",
    newProfile: (windowSize) => new OtaProfile(windowSize, { now: () => Date.now(), randomId: () => "attempt-1" }),
  });
  const experiences: string[] = [];
  updater.store.subscribe(({ state }, { state: before }) => {
    if (state.experience !== before.experience) experiences.push(state.experience);
  });
  return {
    ...made,
    updater,
    cloud,
    documents,
    journal,
    commands,
    handlers,
    heartbeat,
    focus,
    experiences,
    facts: () => facts,
    setFacts,
    setDownload: (answer: typeof download) => {
      download = answer;
    },
    state: () => updater.store.getState().state,
  };
}
