// The one object through which the front end deals with the device: it finds and connects
// the device on its own, keeps an idle link alive, notices a dead link and reconnects, and
// offers the device operations. Everything runs on the page's one thread; overlapping work
// is kept apart by flags and counters: `isConnecting` (one connect at a time), the scan mark
// (one candidate loop), the recovery and wake-check marks, the maintenance mark, the firmware
// reservation, the connect-attempt counter (a connect whose counter moved on gives up without
// touching the state) and the disconnect epoch (a candidate loop stops when it changes).
import type { SerialPortEntry } from "../core/commands";
import { cutText, logDiagnostic } from "../core/diagnostics";
import { documents as pageDocuments, type KvDocumentClient } from "../core/documents";
import { on } from "../core/bridge";
import { base64OfText } from "./base64";
import { canReboot } from "./capabilities";
import { DeviceCommands, type DeviceCommand, type DeviceSleepSchedule, type DeviceTask } from "./deviceCommands";
import { parseDeviceInfo, type FirmwareInfo } from "./deviceInfo";
import { loadSelectedPort, loadStoredDevice, saveSelectedPort, saveStoredDevice } from "./deviceDocuments";
import {
  createDeviceStore,
  initialDeviceSnapshot,
  isConnected,
  type DeviceSnapshot,
  type DeviceState,
  type DeviceStore,
  type MaintenanceResultKey,
} from "./deviceStore";
import * as cues from "./cueOperations";
import * as firmwareHooks from "./firmwareHooks";
import type { FirmwarePackage, InstallCallbacks } from "./firmwareHooks";
import { isPongReply } from "./lineReplies";
import * as moments from "./momentExchanges";
import * as notes from "./noteExchanges";
import type { ContentEncoders, NoteResult } from "./contentEncoders";
import { missingEncoders } from "./contentEncoders";
import { PortCandidates } from "./portCandidates";
import { requestHardwareProof } from "./hardwareProofs";
import { serialClient, type SerialClient } from "./serialClient";
import { connectionErrorCodeOf, SerialError, toSerialError } from "./serialErrors";
import type { SessionLink } from "./sessionLink";
import { notConnectedError, otaBusyError } from "./sessionLink";
import { FirmwareUpdateError } from "./updateErrors";

// The device heartbeat of the cloud feature, plugged in by that feature.
export interface DeviceHeartbeat {
  // Called after every successful connection.
  connectionChanged(): void;
  // Called when the connection ends, fails or is handed to a firmware update.
  stop(): void;
}

export type Listen = (name: string, handler: (payload: unknown) => void) => () => void;

export interface DeviceSessionOptions {
  client?: SerialClient;
  documents?: Pick<KvDocumentClient, "load" | "save">;
  store?: DeviceStore;
  log?: (event: string, data?: unknown) => void;
  listen?: Listen;
}

export const AUTO_CONNECT_INTERVAL_MS = 3000;
export const IDLE_PING_AFTER_MS = 25000;
const pingTimeoutMs = 1500;
const snapshotSaveDelayMs = 1500;
const recoveryPauseMs = 300;
const wakePauseMs = 1000;
const infoTimeoutsMs = [2200, 1600, 1600];
const infoPauseMs = 180;
const rebootRounds = 12;
const rebootRoundMs = 900;
const cloudPollMs = 250;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const noHeartbeat: DeviceHeartbeat = { connectionChanged: () => undefined, stop: () => undefined };

interface LoopToken {
  cancelled: boolean;
}

export class DeviceSession implements SessionLink {
  readonly store: DeviceStore;
  readonly client: SerialClient;
  taskWrite = false;
  private readonly documents: Pick<KvDocumentClient, "load" | "save">;
  private readonly log: (event: string, data?: unknown) => void;
  readonly listen: Listen;
  private readonly portCandidates = new PortCandidates();
  private heartbeat: DeviceHeartbeat = noHeartbeat;
  encoders: ContentEncoders = missingEncoders;
  private missedPings = 0;
  private recovering = false;
  private loop: LoopToken | null = null;
  private connectAttempt = 0;
  private scanning = false;
  private disconnectEpoch = 0;
  private wakeCheckRunning = false;
  private saveTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(options: DeviceSessionOptions = {}) {
    this.client = options.client ?? serialClient;
    this.documents = options.documents ?? pageDocuments;
    this.store = options.store ?? createDeviceStore();
    this.log = options.log ?? logDiagnostic;
    this.listen = options.listen ?? on;
    this.client.onLinkFailure((error) => {
      void this.recoverLink(`${error.code}: ${error.message}`);
    });
  }

  // ---- state ----

  private get state(): DeviceState {
    return this.store.getState();
  }

  private get snapshot(): DeviceSnapshot {
    return this.state.snapshot;
  }

  connected(): boolean {
    return isConnected(this.snapshot);
  }

  suspended(): boolean {
    return this.state.firmwareUpdateSuspended;
  }

  connectionId(): number {
    return this.state.connectionID;
  }

  sameLink(connectionId: number): boolean {
    return this.connected() && this.state.connectionID === connectionId;
  }

  get taskWriteActive(): boolean {
    return this.taskWrite;
  }

  // The heartbeat's hooks; the cloud feature plugs its heartbeat in here.
  attachHeartbeat(heartbeat: DeviceHeartbeat | null): void {
    this.heartbeat = heartbeat ?? noHeartbeat;
  }

  // The note and moment encoders of the productivity features.
  attachEncoders(encoders: ContentEncoders): void {
    this.encoders = encoders;
  }

  patchDeviceSnapshot(fields: Partial<DeviceSnapshot>): void {
    this.store.setState((state) => ({ snapshot: { ...state.snapshot, updatedAt: Date.now(), ...fields } }));
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      saveStoredDevice(this.documents, this.snapshot);
    }, snapshotSaveDelayMs);
  }

  // A connect and the firmware reservation replace the snapshot without restarting the save
  // timer; the next merge saves.
  replaceSnapshot(snapshot: DeviceSnapshot): void {
    this.store.setState({ snapshot });
  }

  setStatus(text: string): void {
    this.store.setState({ statusMessage: text });
  }

  private setMaintenanceResult(result: MaintenanceResultKey | null): void {
    this.store.setState({ maintenanceResultKey: result });
  }

  // ---- start, ports ----

  async init(): Promise<void> {
    const stored = loadStoredDevice(this.documents);
    this.store.setState({
      snapshot: { ...initialDeviceSnapshot(Date.now()), ...stored, cloudState: "offline" },
      selectedPortPath: loadSelectedPort(this.documents),
    });
    await this.refreshPorts();
  }

  setSelectedPort(path: string): void {
    this.store.setState({ selectedPortPath: path });
    saveSelectedPort(this.documents, path);
  }

  private async listPorts(): Promise<SerialPortEntry[] | null> {
    try {
      return await this.client.listPorts();
    } catch {
      return null;
    }
  }

  async refreshPorts(): Promise<void> {
    let ports = (await this.listPorts()) ?? [];
    const connected = this.connected();
    const connectedPath = this.snapshot.portPath;
    if (connected && connectedPath !== null && !ports.some((port) => port.path === connectedPath)) {
      ports = [{ path: connectedPath, label: "Qorvex USB", known: true, score: 0 }, ...ports];
    }
    const status =
      ports.length === 0 ? "Qorvex topilmadi. USB-C kabelni tekshiring." : connected ? "Qorvex ulangan" : "Qorvex USB tayyor";
    this.store.setState({ ports, statusMessage: status });
    const listed = (path: string | null) => path !== null && path !== "" && ports.some((port) => port.path === path);
    const selected = this.state.selectedPortPath;
    let next = selected;
    if (connected && listed(connectedPath)) next = connectedPath as string;
    else if (!listed(selected)) next = ports[0]?.path ?? "";
    if (next !== selected) this.setSelectedPort(next);
  }

  // ---- auto-connection ----

  private loopRuns(): boolean {
    return this.loop !== null && !this.loop.cancelled;
  }

  startAutoConnection(): void {
    if (this.loopRuns()) return;
    const token: LoopToken = { cancelled: false };
    this.loop = token;
    void (async () => {
      while (!token.cancelled) {
        try {
          await this.autoConnectionTick();
        } catch (failure) {
          this.log("device.tick-failed", { error: cutText(toSerialError(failure).message, 200) });
        }
        if (token.cancelled) break;
        await sleep(AUTO_CONNECT_INTERVAL_MS);
      }
    })();
  }

  // The loop ends after its current tick; the link stays as it is.
  stopAutoConnection(): void {
    if (this.loop) this.loop.cancelled = true;
    this.loop = null;
  }

  private tickHeld(): boolean {
    const state = this.state;
    return state.firmwareUpdateSuspended || state.isConnecting || this.scanning || state.isPerformingMaintenance;
  }

  async autoConnectionTick(): Promise<void> {
    if (this.tickHeld()) return;
    // A tick run by hand while no loop runs is not stopped by the loop's end.
    const loop = this.loop;
    const ports = await this.listPorts();
    // A reboot or an update may have begun while the ports were listed.
    if (ports === null || this.tickHeld()) return;
    this.store.setState({ ports });
    const candidates = this.portCandidates.candidates(ports, this.state.selectedPortPath, Date.now());
    if (this.connected()) {
      const path = this.snapshot.portPath;
      if (path === null || ports.some((port) => port.path === path)) {
        await this.idlePing();
        return;
      }
      this.log("device.port-removed", { path });
      await this.disconnect(false);
    }
    await this.tryCandidates(candidates, () => loop === null || !loop.cancelled);
  }

  // Tries the ports in order until one connects; stops when a disconnect, a stopped loop
  // or a firmware update makes the attempt pointless.
  private async tryCandidates(candidates: SerialPortEntry[], keepGoing: () => boolean): Promise<boolean> {
    this.scanning = true;
    const epoch = this.disconnectEpoch;
    try {
      for (const port of candidates) {
        if (this.disconnectEpoch !== epoch || !keepGoing() || this.suspended()) break;
        if (port.path === this.portCandidates.manuallyDisconnectedPort) continue;
        this.setSelectedPort(port.path);
        if (await this.connectSelectedPortAndWait()) return true;
        if (this.disconnectEpoch !== epoch) break;
        this.portCandidates.failed(port.path, Date.now());
      }
      return false;
    } finally {
      this.scanning = false;
    }
  }

  private async idlePing(): Promise<void> {
    const state = this.state;
    if (this.recovering || state.firmwareUpdateSuspended || state.isConnecting || state.isPerformingMaintenance) return;
    if (this.taskWrite) return;
    if (Date.now() - this.client.lastActivityAt() < IDLE_PING_AFTER_MS) {
      this.missedPings = 0;
      return;
    }
    const connectionId = state.connectionID;
    let reply: string | null;
    try {
      reply = await this.client.request(DeviceCommands.ping.raw, ["QORVEX:PONG"], {
        timeoutMs: pingTimeoutMs,
        expectedConnectionId: connectionId,
      });
    } catch {
      // A dead link reaches the recovery through the link-failure listener.
      return;
    }
    if (isPongReply(reply)) {
      this.missedPings = 0;
      return;
    }
    this.missedPings += 1;
    if (this.missedPings >= 2 && this.sameLink(connectionId)) {
      this.missedPings = 0;
      await this.recoverLink("PING_TIMEOUT");
    }
  }

  // ---- recovery ----

  async recoverLink(reason: string): Promise<void> {
    const state = this.state;
    if (this.recovering || !this.connected() || state.firmwareUpdateSuspended) return;
    if (state.isPerformingMaintenance || state.isConnecting) return;
    this.recovering = true;
    try {
      const status = await this.client.status().catch(() => null);
      if (status?.connected && status.connectionId === this.state.connectionID && !reason.startsWith("PING")) return;
      const path = this.snapshot.portPath;
      this.log("device.link-lost", { path, reason: cutText(reason, 200) });
      await this.disconnect(false);
      this.patchDeviceSnapshot({ connectionState: "reconnecting" });
      this.setStatus("Qorvex qayta ulanmoqda");
      if (path !== null) this.portCandidates.retryNow(path);
      await sleep(recoveryPauseMs);
      if (this.loopRuns()) await this.autoConnectionTick();
      if (!this.connected() && this.snapshot.connectionState === "reconnecting") {
        this.patchDeviceSnapshot({ connectionState: "disconnected" });
      }
    } finally {
      this.recovering = false;
    }
  }

  async validateConnectionAfterWake(): Promise<void> {
    if (!this.loopRuns() || this.wakeCheckRunning) return;
    this.wakeCheckRunning = true;
    try {
      await sleep(wakePauseMs);
      const state = this.state;
      if (!this.connected() || state.firmwareUpdateSuspended || state.isConnecting || state.isPerformingMaintenance) return;
      const connectionId = state.connectionID;
      try {
        await this.requestFirmwareInfo();
      } catch {
        if (this.sameLink(connectionId) && !this.suspended()) {
          await this.disconnect(false);
          await this.autoConnectionTick();
        }
      }
    } finally {
      this.wakeCheckRunning = false;
    }
  }

  // ---- connecting ----

  async connectSelectedPortAndWait(): Promise<boolean> {
    const state = this.state;
    if (state.firmwareUpdateSuspended) return false;
    if (this.connected()) return true;
    if (state.isConnecting) return false;
    const port = state.ports.find((entry) => entry.path === state.selectedPortPath);
    if (!port) {
      this.setStatus("No serial port selected.");
      this.patchDeviceSnapshot({ connectionState: "error", connectionErrorCode: "NO_PORT_SELECTED" });
      return false;
    }
    this.store.setState({
      isConnecting: true,
      lastUSBCheckAt: null,
      ...(state.isPerformingMaintenance ? {} : { maintenanceResultKey: null }),
    });
    const attempt = ++this.connectAttempt;
    const moved = () => attempt !== this.connectAttempt;
    this.patchDeviceSnapshot({
      connectionState: this.snapshot.connectionState === "reconnecting" ? "reconnecting" : "connecting",
      portName: port.label,
      portPath: port.path,
      connectionErrorCode: null,
    });
    this.setStatus(`Connecting to ${port.label}...`);
    try {
      const { connectionId, response } = await this.client.connect(port.path);
      this.store.setState({ connectionID: connectionId });
      if (moved()) return false;
      if (!isPongReply(response)) throw new SerialError("IDENTIFY_FAILED", "Qorvex did not answer the identity handshake.");
      this.replaceSnapshot({
        ...initialDeviceSnapshot(Date.now()),
        connectionState: "connected",
        portName: port.label,
        portPath: port.path,
        mood: "normal",
        lastCommand: DeviceCommands.ping.raw,
        lastResponse: response,
        deviceHealth: "ready",
        cloudState: "checking",
        deviceId: this.snapshot.deviceId,
        firmwareEligibility: "unknown",
      });
      await this.requestFirmwareInfo().catch(() => undefined);
      if (moved() || !this.connected()) return false;
      this.portCandidates.succeeded(port.path);
      this.missedPings = 0;
      this.log("device.connected", { path: port.path, connection: connectionId });
      void this.refreshEvidence();
      this.heartbeat.connectionChanged();
      this.setStatus(`Connected to ${port.path}`);
      return true;
    } catch (failure) {
      if (moved()) return false;
      const error = toSerialError(failure);
      this.heartbeat.stop();
      this.client.disconnect().catch(() => undefined);
      this.patchDeviceSnapshot({
        connectionState: "error",
        mood: "warning",
        deviceHealth: "warning",
        cloudState: "offline",
        connectionErrorCode: connectionErrorCodeOf(error),
      });
      this.setStatus(error.message);
      this.log("device.connect-failed", { path: port.path, code: error.code, message: cutText(error.message, 200) });
      return false;
    } finally {
      this.store.setState({ isConnecting: false });
    }
  }

  // The manual search for the device: back-off dates do not count here.
  async scanAndConnectAndWait(): Promise<boolean> {
    const state = this.state;
    if (state.firmwareUpdateSuspended) return false;
    if (this.connected() || state.isConnecting || this.scanning) return this.connected();
    this.portCandidates.manuallyDisconnectedPort = null;
    this.scanning = true;
    const epoch = this.disconnectEpoch;
    this.patchDeviceSnapshot({ connectionState: "scanning", connectionErrorCode: null });
    this.setStatus("Qorvex qidirilmoqda");
    try {
      await this.refreshPorts();
    } finally {
      this.scanning = false;
    }
    const { ports, selectedPortPath } = this.state;
    const candidates = this.portCandidates.candidates(ports, selectedPortPath, Date.now(), true);
    const selected = ports.find((port) => port.path === selectedPortPath);
    if (selected && !selected.known) candidates.push(selected);
    if (candidates.length === 0) {
      this.patchDeviceSnapshot({ connectionState: "disconnected" });
      this.setStatus("Qorvex topilmadi. USB-C kabelni tekshiring.");
      return false;
    }
    return this.tryCandidates(candidates, () => this.disconnectEpoch === epoch);
  }

  private async userConnect(connect: () => Promise<boolean>): Promise<void> {
    if (this.state.isPerformingMaintenance) return;
    this.portCandidates.manuallyDisconnectedPort = null;
    await this.client.requestAccess();
    await connect();
  }

  connectSelectedPort(): Promise<void> {
    return this.userConnect(() => this.connectSelectedPortAndWait());
  }

  scanAndConnect(): Promise<void> {
    return this.userConnect(() => this.scanAndConnectAndWait());
  }

  toggleConnection(): Promise<void> {
    return this.connected() ? this.disconnect(true) : this.connectSelectedPort();
  }

  async disconnect(manual = true): Promise<void> {
    const state = this.state;
    if (state.firmwareUpdateSuspended || (manual && state.isPerformingMaintenance)) return;
    this.store.setState({
      lastUSBCheckAt: null,
      ...(state.isPerformingMaintenance ? {} : { maintenanceResultKey: null }),
    });
    this.connectAttempt += 1;
    this.disconnectEpoch += 1;
    if (manual) {
      this.portCandidates.manuallyDisconnectedPort = this.snapshot.portPath ?? (state.selectedPortPath || null);
    }
    this.heartbeat.stop();
    this.taskWrite = false;
    this.patchDeviceSnapshot({
      connectionState: "disconnected",
      portName: "Qorvex",
      portPath: null,
      mood: "disconnected",
      deviceHealth: "unknown",
      cloudState: "offline",
      queueDepth: 0,
      connectionErrorCode: null,
      firmwareEligibility: "unavailable",
    });
    this.setStatus("Disconnected");
    await this.client.disconnect().catch(() => undefined);
    await this.refreshEvidence();
  }

  private async refreshEvidence(): Promise<void> {
    try {
      const status = await this.client.status();
      this.store.setState({ connectionID: status.connectionId, evidence: status.evidence });
    } catch {
      // the evidence is for the details sheet; an old one does no harm
    }
  }

  // ---- device information and maintenance ----

  async requestFirmwareInfo(): Promise<FirmwareInfo> {
    if (this.suspended()) throw otaBusyError("Serial control is reserved for the active firmware update.");
    if (!this.connected()) throw new FirmwareUpdateError("deviceNotConnected");
    const connectionId = this.connectionId();
    const line = DeviceCommands.info.raw;
    let reply: string | null = null;
    for (let attempt = 0; attempt < infoTimeoutsMs.length && reply === null; attempt += 1) {
      if (attempt > 0) await sleep(infoPauseMs);
      try {
        reply = await this.client.request(line, ["QORVEX:INFO:"], {
          timeoutMs: infoTimeoutsMs[attempt],
          expectedConnectionId: connectionId,
        });
      } catch (failure) {
        const error = toSerialError(failure);
        if (error.code === "OTA_SESSION_BUSY") throw error;
        if (error.code === "NOT_CONNECTED" || !this.sameLink(connectionId)) {
          throw new FirmwareUpdateError("deviceNotConnected");
        }
        this.patchDeviceSnapshot({ lastCommand: line });
        throw new FirmwareUpdateError("deviceInfoUnavailable");
      }
    }
    if (!this.sameLink(connectionId)) throw notConnectedError();
    const info = reply === null ? null : parseDeviceInfo(reply);
    if (reply === null || info === null) {
      this.patchDeviceSnapshot({ lastCommand: line });
      throw new FirmwareUpdateError("deviceInfoUnavailable");
    }
    this.patchDeviceSnapshot({
      lastCommand: line,
      lastResponse: reply,
      deviceId: info.deviceId,
      firmwareInfo: info,
      deviceHealth: info.bootState === null || info.bootState === "valid" ? "ready" : "warning",
    });
    this.store.setState({ lastUSBCheckAt: Date.now() });
    return info;
  }

  private busy(): boolean {
    const state = this.state;
    return state.firmwareUpdateSuspended || state.isPerformingMaintenance || state.isConnecting;
  }

  async checkUSBConnection(): Promise<void> {
    if (!this.connected() || this.busy()) return;
    this.store.setState({ isPerformingMaintenance: true, maintenanceResultKey: null });
    try {
      await this.requestFirmwareInfo();
      this.setMaintenanceResult("testOK");
    } catch {
      this.setMaintenanceResult("testFailed");
    } finally {
      this.store.setState({ isPerformingMaintenance: false });
    }
  }

  // While the maintenance mark is set the ticks do nothing, so the reboot's own reconnect
  // is the only one.
  async rebootDevice(focusActive = false): Promise<void> {
    if (!canReboot(this.connected(), this.busy(), focusActive || this.taskWrite, this.snapshot.firmwareInfo)) return;
    this.store.setState({ isPerformingMaintenance: true, maintenanceResultKey: null });
    const connectionId = this.connectionId();
    const deviceId = this.snapshot.deviceId;
    const path = this.snapshot.portPath;
    try {
      const reply = await this.client.request("QORVEX:REBOOT", ["QORVEX:REBOOT_OK", "QORVEX:REBOOT_ERR:"], {
        timeoutMs: 2000,
        expectedConnectionId: connectionId,
      });
      if (reply !== "QORVEX:REBOOT_OK" || !this.sameLink(connectionId)) {
        this.setMaintenanceResult("rebootFailed");
        return;
      }
      await this.disconnect(false);
      this.patchDeviceSnapshot({ connectionState: "reconnecting" });
      this.setMaintenanceResult("rebootPending");
      for (let round = 0; round < rebootRounds; round += 1) {
        await sleep(rebootRoundMs);
        await this.refreshPorts();
        if (path === null || !this.state.ports.some((port) => port.path === path)) continue;
        this.setSelectedPort(path);
        if (!(await this.connectSelectedPortAndWait())) continue;
        if (this.snapshot.deviceId !== deviceId) {
          await this.disconnect(false);
          this.setMaintenanceResult("rebootFailed");
        } else {
          this.setMaintenanceResult("rebootOK");
        }
        return;
      }
      this.patchDeviceSnapshot({ connectionState: "disconnected" });
    } catch {
      this.setMaintenanceResult("rebootFailed");
    } finally {
      this.store.setState({ isPerformingMaintenance: false });
    }
  }

  // ---- hardware proofs ----

  requestPairingProof(nonce: string, installationId: string): Promise<string> {
    return requestHardwareProof(this, "QORVEX:PAIR_PROOF:", `${nonce}:${installationId}`);
  }

  requestCloudProof(payload: string): Promise<string> {
    return requestHardwareProof(this, "QORVEX:CLOUD_PROOF:", base64OfText(payload));
  }

  // ---- heartbeat hooks ----

  setFirmwareEligibility(value: string): void {
    this.patchDeviceSnapshot({ firmwareEligibility: value });
  }

  heartbeatStarted(): void {
    if (this.connected()) this.patchDeviceSnapshot({ cloudState: "checking" });
  }

  heartbeatSucceeded(time: number = Date.now()): void {
    if (this.connected()) {
      this.patchDeviceSnapshot({ cloudState: "online", lastHeartbeatAt: time, updatedAt: time, deviceHealth: "ready" });
    }
  }

  heartbeatFailed(): void {
    if (this.connected()) this.patchDeviceSnapshot({ cloudState: "error" });
  }

  async waitForCloudOnline(timeoutMs = 12000): Promise<boolean> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      if (this.snapshot.cloudState === "online") return true;
      if (!this.connected()) return false;
      if (Date.now() >= deadline) return false;
      await sleep(cloudPollMs);
    }
  }

  // ---- firmware update hooks ----

  prepareFirmwareUpdate(): Promise<void> {
    return firmwareHooks.prepareFirmwareUpdate(this);
  }

  // After a successful transfer the device stays reserved for the update until the port is
  // closed for the restart (`closeSerialForFirmwareUpdate`) or the update gives up
  // (`resumeAfterFirmwareUpdateFailure`), so neither an idle ping nor an auto-connection
  // tick touches the restarting device in between.
  installFirmwareOTA(firmwarePackage: FirmwarePackage, callbacks: InstallCallbacks): Promise<void> {
    return firmwareHooks.installFirmwareOTA(this, firmwarePackage, callbacks);
  }

  async closeSerialForFirmwareUpdate(): Promise<void> {
    if (!this.connected()) throw new FirmwareUpdateError("deviceNotConnected");
    this.heartbeat.stop();
    this.reserveForFirmwareUpdate();
    await this.client.disconnect().catch(() => undefined);
    this.replaceSnapshot({
      ...this.snapshot,
      connectionState: "reconnecting",
      mood: "disconnected",
      lastCommand: "firmware update owns serial",
      queueDepth: 0,
      cloudState: "checking",
    });
    this.setStatus("Firmware update in progress");
  }

  // Nothing else reaches the device until the reservation ends.
  reserveForFirmwareUpdate(): void {
    this.taskWrite = false;
    this.store.setState({ firmwareUpdateSuspended: true });
  }

  async reconnectAfterFirmwareUpdate(path: string): Promise<boolean> {
    this.resumeAfterFirmwareUpdateFailure();
    await this.refreshPorts();
    const { ports, selectedPortPath } = this.state;
    const listed = (candidate: string) => ports.some((port) => port.path === candidate);
    if (listed(path)) this.setSelectedPort(path);
    else if (!listed(selectedPortPath)) this.setSelectedPort(ports[0]?.path ?? "");
    return this.connectSelectedPortAndWait();
  }

  resumeAfterFirmwareUpdateFailure(): void {
    this.store.setState({ firmwareUpdateSuspended: false });
  }

  // ---- cues, schedule and reminders ----

  sendAsync(command: DeviceCommand): Promise<boolean> {
    return cues.sendAsync(this, command);
  }

  // The same call for callers that do not wait; lines still go out in call order.
  send(command: DeviceCommand): Promise<boolean> {
    return cues.sendAsync(this, command);
  }

  beginTaskWrite(focusActive: boolean): boolean {
    return cues.beginTaskWrite(this, focusActive);
  }

  endTaskWrite(): void {
    cues.endTaskWrite(this);
  }

  completeTaskWrite(task: DeviceTask): void {
    cues.completeTaskWrite(this, task);
  }

  sendTaskAdded(task: DeviceTask): void {
    void this.send(DeviceCommands.taskAdded(task));
  }

  sendTaskDeleted(task: DeviceTask): void {
    void this.send(DeviceCommands.delete());
    void this.send(DeviceCommands.delete(task));
  }

  sendTaskDone(task: DeviceTask): void {
    void this.send(DeviceCommands.taskDone(task));
  }

  syncSleepSchedule(schedule: DeviceSleepSchedule, now: Date = new Date()): Promise<boolean> {
    return cues.syncSleepSchedule(this, schedule, now);
  }

  sendHabitReminder(habitId: string): Promise<boolean> {
    return cues.sendHabitReminder(this, habitId);
  }

  // ---- notes ----

  showNoteOnDevice(note: unknown): Promise<NoteResult> {
    return notes.noteExchange(this, this.encoders, note, "show");
  }

  storeNoteForTouch(note: unknown): Promise<NoteResult> {
    return notes.noteExchange(this, this.encoders, note, "store");
  }

  cacheNotesForTouch(list: readonly unknown[]): Promise<NoteResult> {
    return notes.cacheNotesForTouch(this, this.encoders, list);
  }

  syncNotesToDevice(list: readonly unknown[], current: unknown): Promise<NoteResult> {
    return notes.syncNotesToDevice(this, this.encoders, list, current);
  }

  clearNoteFromDevice(): Promise<NoteResult> {
    return notes.clearNoteFromDevice(this);
  }

  // ---- moments ----

  get supportsMoments(): boolean {
    return moments.supportsMoments(this);
  }

  presentMoment(moment: unknown, token: string): Promise<string> {
    return moments.presentMoment(this, this.encoders, moment, token);
  }

  momentStatus(token: string, cancel = false): Promise<string> {
    return moments.momentStatus(this, this.encoders, token, cancel);
  }
}

// The one session of the page.
export const deviceSession = new DeviceSession();
