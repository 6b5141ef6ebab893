// The one object through which the front end deals with the device: on top of finding and
// connecting it, the session connects on its own every 3 s, keeps an idle link alive with
// pings, notices a dead link and reconnects, and offers the device operations. Everything
// runs on the page's one thread; besides the marks of `DeviceConnection`, the recovery and
// wake-check marks and the maintenance mark keep overlapping work apart.
import { cutText } from "../core/diagnostics";
import { textToBase64 } from "../shared/base64";
import { canReboot } from "./capabilities";
import type { ContentEncoders, NoteResult } from "./contentEncoders";
import { missingEncoders } from "./contentEncoders";
import * as cues from "./cueOperations";
import { DeviceCommands, type DeviceCommand, type DeviceSleepSchedule, type DeviceTask } from "./deviceCommands";
import { DeviceConnection, sleep, type DeviceHeartbeat, type DeviceSessionOptions } from "./deviceConnection";
import type { MaintenanceResultKey } from "./deviceStore";
import * as firmwareHooks from "./firmwareHooks";
import type { FirmwarePackage, InstallCallbacks } from "./firmwareHooks";
import { requestHardwareProof } from "./hardwareProofs";
import { isPongReply } from "./lineReplies";
import * as moments from "./momentExchanges";
import * as notes from "./noteExchanges";
import { toSerialError } from "./serialErrors";
import { FirmwareUpdateError } from "./updateErrors";

export type { DeviceHeartbeat, DeviceSessionOptions };

export const AUTO_CONNECT_INTERVAL_MS = 3000;
export const IDLE_PING_AFTER_MS = 25000;
const pingTimeoutMs = 1500;
const recoveryPauseMs = 300;
const wakePauseMs = 1000;
const rebootRounds = 12;
const rebootRoundMs = 900;
const cloudPollMs = 250;

interface LoopToken {
  cancelled: boolean;
}

export class DeviceSession extends DeviceConnection {
  encoders: ContentEncoders = missingEncoders;
  private recovering = false;
  private loop: LoopToken | null = null;
  private wakeCheckRunning = false;

  constructor(options: DeviceSessionOptions = {}) {
    super(options);
    this.client.onLinkFailure((error) => {
      void this.recoverLink(`${error.code}: ${error.message}`);
    });
  }

  // The note and moment encoders of the productivity features; each plugs in its own.
  attachEncoders(encoders: Partial<ContentEncoders>): void {
    this.encoders = { ...this.encoders, ...encoders };
  }

  private setMaintenanceResult(result: MaintenanceResultKey | null): void {
    this.store.setState({ maintenanceResultKey: result });
  }

  // ---- auto-connection ----

  private loopRuns(): boolean {
    return this.loop !== null && !this.loop.cancelled;
  }

  startAutoConnection(): void {
    if (this.loopRuns()) return;
    const token: LoopToken = { cancelled: false };
    this.loop = token;
    this.firstSearch = true;
    void (async () => {
      while (!token.cancelled) {
        try {
          await this.autoConnectionTick();
        } catch (failure) {
          this.log("device.tick-failed", { error: cutText(toSerialError(failure).message, 200) });
        } finally {
          this.firstSearch = false;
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
    return requestHardwareProof(this, "QORVEX:CLOUD_PROOF:", textToBase64(payload));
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
