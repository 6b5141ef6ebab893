// Finding, connecting and disconnecting the device and reading its information: the part of
// the device session that owns the device store. Overlapping work is kept apart by flags and
// counters: `isConnecting` (one connect at a time), the scan mark (one candidate loop), the
// firmware reservation, the connect-attempt counter (a connect whose counter moved on gives
// up without touching the state) and the disconnect epoch (a candidate loop stops when it
// changes).
import type { SerialPortEntry } from "../core/commands";
import { cutText, logDiagnostic } from "../core/diagnostics";
import { documents as pageDocuments, type KvDocumentClient } from "../core/documents";
import { on } from "../core/bridge";
import { DeviceCommands } from "./deviceCommands";
import { parseDeviceInfo, type FirmwareInfo } from "./deviceInfo";
import { loadSelectedPort, loadStoredDevice, saveSelectedPort, saveStoredDevice } from "./deviceDocuments";
import { createDeviceStore, initialDeviceSnapshot, isConnected, type DeviceSnapshot, type DeviceState, type DeviceStore } from "./deviceStore";
import { isPongReply } from "./lineReplies";
import { PortCandidates } from "./portCandidates";
import { serialClient, type SerialClient } from "./serialClient";
import { connectionErrorCodeOf, SerialError, toSerialError } from "./serialErrors";
import type { SessionLink } from "./sessionLink";
import { notConnectedError, otaBusyError } from "./sessionLink";
import { FirmwareUpdateError } from "./updateErrors";
import { errorCodes } from "../core/errorCodes";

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

const snapshotSaveDelayMs = 1500;
const infoTimeoutsMs = [2200, 1600, 1600];
const infoPauseMs = 180;

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const noHeartbeat: DeviceHeartbeat = { connectionChanged: () => undefined, stop: () => undefined };

export class DeviceConnection implements SessionLink {
  readonly store: DeviceStore;
  readonly client: SerialClient;
  readonly listen: Listen;
  taskWrite = false;
  protected readonly documents: Pick<KvDocumentClient, "load" | "save">;
  protected readonly log: (event: string, data?: unknown) => void;
  protected readonly portCandidates = new PortCandidates();
  protected heartbeat: DeviceHeartbeat = noHeartbeat;
  protected missedPings = 0;
  protected connectAttempt = 0;
  protected scanning = false;
  protected disconnectEpoch = 0;
  protected firstSearch = false;
  private saveTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(options: DeviceSessionOptions = {}) {
    this.client = options.client ?? serialClient;
    this.documents = options.documents ?? pageDocuments;
    this.store = options.store ?? createDeviceStore();
    this.log = options.log ?? logDiagnostic;
    this.listen = options.listen ?? on;
  }

  // ---- state ----

  protected get state(): DeviceState {
    return this.store.getState();
  }

  protected get snapshot(): DeviceSnapshot {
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

  // The device may be ready in a moment: a connection attempt or a search for it runs (the
  // first search counts from the start of the auto-connection), or a new link is still
  // reading the device's information. Each of these ends within its own time-outs.
  linking(): boolean {
    return this.firstSearch || this.scanning || this.state.isConnecting;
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

  protected async listPorts(): Promise<SerialPortEntry[] | null> {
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

  // Tries the ports in order until one connects; stops when a disconnect, a stopped loop
  // or a firmware update makes the attempt pointless.
  protected async tryCandidates(candidates: SerialPortEntry[], keepGoing: () => boolean): Promise<boolean> {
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
      if (!isPongReply(response)) throw new SerialError(errorCodes.identifyFailed, "Qorvex did not answer the identity handshake.");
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
        if (error.code === errorCodes.otaSessionBusy) throw error;
        if (error.code === errorCodes.notConnected || !this.sameLink(connectionId)) {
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

}
