import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { vi } from "vitest";
import { deferred } from "../test/deferred";
import { backOffAfter } from "./portCandidates";
import { SerialError } from "./serialErrors";
import { connectedSession, INFO_REPLY, makeSession } from "./testSession";
import { port } from "./testSerialClient";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});

afterEach(() => vi.useRealTimers());

const start = () => Date.now();

describe("start", () => {
  it("builds the snapshot from the stored device and selects the stored port when listed", async () => {
    const { session, client, documents } = makeSession();
    documents.texts.set(
      "qorvex.native.device.v1",
      JSON.stringify({ deviceId: "QX-07", firmwareInfo: null, lastHeartbeatAt: "soon", portName: "Qorvex USB (COM9)" }),
    );
    documents.texts.set("qorvex.native.device.selectedPort.v1", JSON.stringify("COM9"));
    client.ports = [port("COM5"), port("COM9")];
    await session.init();
    const state = session.store.getState();
    expect(state.snapshot).toMatchObject({ deviceId: "QX-07", lastHeartbeatAt: null, cloudState: "offline", portName: "Qorvex" });
    expect(state.selectedPortPath).toBe("COM9");
    expect(state.statusMessage).toBe("Qorvex USB tayyor");
  });

  it("saves the snapshot document 1500 ms after the last change, in its key order", async () => {
    const { session, documents } = await connectedSession();
    const before = documents.saves.filter(([key]) => key === "qorvex.native.device.v1").length;
    session.patchDeviceSnapshot({ lastCommand: "x" });
    await vi.advanceTimersByTimeAsync(1000);
    session.patchDeviceSnapshot({ lastCommand: "y" });
    await vi.advanceTimersByTimeAsync(1499);
    expect(documents.saves.filter(([key]) => key === "qorvex.native.device.v1")).toHaveLength(before);
    await vi.advanceTimersByTimeAsync(1);
    const saved = documents.saves.filter(([key]) => key === "qorvex.native.device.v1");
    expect(saved).toHaveLength(before + 1);
    expect(Object.keys(JSON.parse(saved[saved.length - 1][1]))).toEqual(["deviceId", "firmwareInfo", "lastHeartbeatAt", "portName"]);
  });

  it("lists the connected port in front when the listing lacks it", async () => {
    const { session, client } = await connectedSession();
    client.ports = [port("COM7")];
    await session.refreshPorts();
    expect(session.store.getState().ports.map((entry) => [entry.path, entry.label])).toEqual([
      ["COM5", "Qorvex USB"],
      ["COM7", "Qorvex USB (COM7)"],
    ]);
    expect(session.store.getState().selectedPortPath).toBe("COM5");
    expect(session.store.getState().statusMessage).toBe("Qorvex ulangan");
  });
});

describe("auto-connection", () => {
  it("tries the selected port first even when another scores higher, and connects", async () => {
    const { session, client, heartbeat, events } = makeSession();
    client.ports = [port("COM3", { score: 100 }), port("COM9", { score: 60 }), port("COM4", { known: false })];
    session.setSelectedPort("COM9");
    client.connectReply = (path) => (path === "COM9" ? new SerialError("OPEN_FAILED", "OPEN_FAILED: device not found") : "QORVEX:PONG");
    session.startAutoConnection();
    await vi.advanceTimersByTimeAsync(0);
    expect(client.connects.map((c) => c.path)).toEqual(["COM9", "COM3"]);
    const state = session.store.getState();
    expect(state.snapshot).toMatchObject({ connectionState: "connected", portPath: "COM3", deviceId: "QX-01", cloudState: "checking" });
    expect(state.snapshot.firmwareInfo?.firmwareVersion).toBe("1.4.0");
    expect(state.statusMessage).toBe("Connected to COM3");
    expect(heartbeat.connectionChanged).toHaveBeenCalledTimes(1);
    expect(events("device.connect-failed")).toEqual([{ path: "COM9", code: "OPEN_FAILED", message: "OPEN_FAILED: device not found" }]);
    expect(events("device.connected")).toEqual([{ path: "COM3", connection: 1 }]);
    session.stopAutoConnection();
  });

  it("counts as linking from its start until the first search has connected the device or found none", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    const duringConnect: boolean[] = [];
    client.connectReply = () => {
      duringConnect.push(session.linking());
      return "QORVEX:PONG";
    };
    expect(session.linking()).toBe(false);
    session.startAutoConnection();
    expect(session.linking()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(duringConnect).toEqual([true]);
    expect(session.connected()).toBe(true);
    expect(session.linking()).toBe(false);
    session.stopAutoConnection();

    const alone = makeSession();
    alone.session.startAutoConnection();
    expect(alone.session.linking()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(alone.session.linking()).toBe(false);
    alone.session.stopAutoConnection();
  });

  it.each([
    [1, 2000],
    [2, 4000],
    [3, 8000],
    [4, 15000],
    [9, 15000],
  ])("backs a port off after failure %i for %i ms", (failures, wait) => {
    expect(backOffAfter(failures)).toBe(wait);
  });

  it("retries a failing port on the 3 s ticks once its back-off has passed", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    client.connectReply = () => new SerialError("EXCLUSIVE_ACCESS_FAILED", "EXCLUSIVE_ACCESS_FAILED: the port is in use by another application");
    const t0 = start();
    session.startAutoConnection();
    await vi.advanceTimersByTimeAsync(50_000);
    session.stopAutoConnection();
    expect(client.connects.map((c) => c.at - t0)).toEqual([0, 3000, 9000, 18000, 33000, 48000]);
    expect(session.store.getState().snapshot).toMatchObject({ connectionState: "error", connectionErrorCode: "PORT_BUSY" });
  });

  it("a manual scan ignores the back-off dates", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    client.connectReply = () => new SerialError("OPEN_FAILED", "OPEN_FAILED: device not found");
    await session.autoConnectionTick();
    await session.autoConnectionTick();
    expect(client.connects).toHaveLength(1);
    client.connectReply = () => "QORVEX:PONG";
    expect(await session.scanAndConnectAndWait()).toBe(true);
    expect(client.connects).toHaveLength(2);
  });

  it("leaves a port disconnected by hand alone until it leaves the list, and still tries others", async () => {
    const { session, client } = await connectedSession();
    await session.disconnect();
    client.ports = [port("COM5"), port("COM6", { score: 10 })];
    client.connectReply = (path) => (path === "COM6" ? new SerialError("OPEN_FAILED", "OPEN_FAILED: x") : "QORVEX:PONG");
    await session.autoConnectionTick();
    expect(client.connects.map((c) => c.path)).toEqual(["COM5", "COM6"]);
    client.ports = [port("COM6")];
    await session.autoConnectionTick();
    client.ports = [port("COM5")];
    await session.autoConnectionTick();
    expect(client.connects.map((c) => c.path)).toEqual(["COM5", "COM6", "COM5"]);
    expect(session.store.getState().snapshot.connectionState).toBe("connected");
  });

  it("disconnects within one tick when the connected port disappears", async () => {
    const { session, client, events, heartbeat } = await connectedSession();
    client.ports = [];
    await session.autoConnectionTick();
    expect(events("device.port-removed")).toEqual([{ path: "COM5" }]);
    expect(session.store.getState().snapshot).toMatchObject({ connectionState: "disconnected", portPath: null, firmwareEligibility: "unavailable" });
    expect(heartbeat.stop).toHaveBeenCalled();
  });

  it("a disconnect during a running connect makes it give up without touching the state", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    await session.refreshPorts();
    const handshake = deferred<string>();
    client.connectReply = () => handshake.promise;
    const connecting = session.connectSelectedPortAndWait();
    await vi.advanceTimersByTimeAsync(0);
    expect(session.store.getState().snapshot.connectionState).toBe("connecting");
    await session.disconnect(false);
    handshake.resolve("QORVEX:PONG");
    expect(await connecting).toBe(false);
    expect(session.store.getState().snapshot.connectionState).toBe("disconnected");
    expect(session.store.getState().isConnecting).toBe(false);
  });

  it("fails a handshake that is not a pong with IDENTIFY_FAILED", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    await session.refreshPorts();
    client.connectReply = () => "QORVEX:PONGO";
    expect(await session.connectSelectedPortAndWait()).toBe(false);
    expect(session.store.getState().snapshot).toMatchObject({ connectionState: "error", connectionErrorCode: "SERIAL_CONNECTION_FAILED", mood: "warning" });
    expect(session.store.getState().statusMessage).toBe("Qorvex did not answer the identity handshake.");
  });
});

describe("idle ping and link recovery", () => {
  it("pings an idle link after 25 s and recovers after the second unanswered ping", async () => {
    const { session, client, events } = await connectedSession();
    const connectedAt = start();
    client.answer("QORVEX:PING", null);
    session.startAutoConnection();
    await vi.advanceTimersByTimeAsync(30_400);
    const pings = client.requests.filter((r) => r.command === "QORVEX:PING");
    expect(pings.map((p) => p.at - connectedAt)).toEqual([27000, 30000]);
    expect(pings[0].options).toEqual({ timeoutMs: 1500, expectedConnectionId: 1 });
    expect(events("device.link-lost")).toEqual([{ path: "COM5", reason: "PING_TIMEOUT" }]);
    // reconnected 300 ms later on the same port
    expect(client.connects.map((c) => [c.path, c.at - connectedAt])).toEqual([
      ["COM5", 0],
      ["COM5", 30300],
    ]);
    expect(session.store.getState().snapshot.connectionState).toBe("connected");
    expect(session.store.getState().connectionID).toBe(2);
    session.stopAutoConnection();
  });

  it("keeps pinging every 25 to 28 s while the device answers", async () => {
    const { session, client } = await connectedSession();
    const connectedAt = start();
    client.answer("QORVEX:PING", "QORVEX:PONG");
    session.startAutoConnection();
    await vi.advanceTimersByTimeAsync(60_000);
    const pings = client.requests.filter((r) => r.command === "QORVEX:PING");
    expect(pings.map((p) => p.at - connectedAt)).toEqual([27000, 54000]);
    expect(session.store.getState().snapshot.connectionState).toBe("connected");
    session.stopAutoConnection();
  });

  it("a read failure of any request loses the link and reconnects to the same port despite its back-off", async () => {
    const { session, client, events } = await connectedSession();
    session.startAutoConnection();
    await vi.advanceTimersByTimeAsync(0);
    const t = start();
    client.answer("QORVEX:HAPPY", new SerialError("READ_FAILED", "READ_FAILED: the device was removed"));
    await session.sendAsync({ raw: "QORVEX:HAPPY", mood: "happy" });
    await vi.advanceTimersByTimeAsync(0);
    expect(events("device.link-lost")).toEqual([{ path: "COM5", reason: "READ_FAILED: READ_FAILED: the device was removed" }]);
    expect(session.store.getState().snapshot.connectionState).toBe("reconnecting");
    expect(session.store.getState().statusMessage).toBe("Qorvex qayta ulanmoqda");
    await vi.advanceTimersByTimeAsync(299);
    expect(client.connects).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(client.connects.slice(1).map((c) => [c.path, c.at - t])).toEqual([["COM5", 300]]);
    expect(session.store.getState().snapshot.connectionState).toBe("connected");
    session.stopAutoConnection();
  });

  it("leaves an intact native link alone when the failure was not a ping", async () => {
    const { session, events } = await connectedSession();
    await session.recoverLink("WRITE_FAILED: x");
    expect(events("device.link-lost")).toEqual([]);
    expect(session.store.getState().snapshot.connectionState).toBe("connected");
  });

  it("a recovery without the loop ends disconnected", async () => {
    const { session, client } = await connectedSession();
    client.openPath = null;
    const recovering = session.recoverLink("READ_FAILED: gone");
    await vi.advanceTimersByTimeAsync(300);
    await recovering;
    expect(session.store.getState().snapshot.connectionState).toBe("disconnected");
    expect(client.connects).toHaveLength(1);
  });
});

describe("device information", () => {
  it("asks three times, 2200 ms and then 1600 ms, 180 ms apart, and then gives up", async () => {
    const { session, client } = await connectedSession();
    client.answer("QORVEX:INFO?", null);
    const before = client.requests.length;
    const t = start();
    const reading = session.requestFirmwareInfo().catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(1000);
    const error = await reading;
    const asked = client.requests.slice(before);
    expect(asked.map((r) => [r.command, r.options.timeoutMs, r.options.expectedConnectionId, r.at - t])).toEqual([
      ["QORVEX:INFO?", 2200, 1, 0],
      ["QORVEX:INFO?", 1600, 1, 180],
      ["QORVEX:INFO?", 1600, 1, 360],
    ]);
    expect(error).toMatchObject({ name: "FirmwareUpdateError", kind: "deviceInfoUnavailable" });
    expect(session.store.getState().snapshot.lastCommand).toBe("QORVEX:INFO?");
  });

  it.each<[string, SerialError | string, Record<string, unknown>]>([
    ["a native OTA refusal, passed on", new SerialError("OTA_SESSION_BUSY", "OTA_SESSION_BUSY"), { name: "SerialError", code: "OTA_SESSION_BUSY" }],
    ["a closed link", new SerialError("NOT_CONNECTED", "NOT_CONNECTED"), { kind: "deviceNotConnected" }],
    ["another failure", new SerialError("WRITE_FAILED", "WRITE_FAILED: Timed out while writing 0/13 bytes."), { kind: "deviceInfoUnavailable" }],
    ["a reply that is not information", "QORVEX:INFO:fw=1.0.0", { kind: "deviceInfoUnavailable" }],
  ])("turns %s into its error", async (_case, reply, expected) => {
    const { session, client } = await connectedSession();
    client.answer("QORVEX:INFO?", reply);
    await expect(session.requestFirmwareInfo()).rejects.toMatchObject(expected);
  });

  it("refuses while a firmware update owns the device, and without a link", async () => {
    const { session } = await connectedSession();
    session.reserveForFirmwareUpdate();
    await expect(session.requestFirmwareInfo()).rejects.toMatchObject({
      code: "OTA_SESSION_BUSY",
      message: "Serial control is reserved for the active firmware update.",
    });
    session.resumeAfterFirmwareUpdateFailure();
    await session.disconnect();
    await expect(session.requestFirmwareInfo()).rejects.toMatchObject({ kind: "deviceNotConnected" });
  });

  it("records a device whose boot is not settled as a warning", async () => {
    const { session, client } = await connectedSession();
    client.answer("QORVEX:INFO?", `${INFO_REPLY};bootState=pending`);
    await session.requestFirmwareInfo();
    const state = session.store.getState();
    expect(state.snapshot.deviceHealth).toBe("warning");
    expect(state.lastUSBCheckAt).toBe(start());
  });

  it("after the machine slept, drops a link that no longer answers and looks again", async () => {
    const { session, client } = await connectedSession();
    session.startAutoConnection();
    await vi.advanceTimersByTimeAsync(0);
    client.answer("QORVEX:INFO?", null);
    client.ports = [];
    void session.validateConnectionAfterWake();
    await vi.advanceTimersByTimeAsync(1400);
    expect(session.store.getState().snapshot.connectionState).toBe("disconnected");
    session.stopAutoConnection();
  });

  it("the USB check records its outcome", async () => {
    const { session, client } = await connectedSession();
    await session.checkUSBConnection();
    expect(session.store.getState().maintenanceResultKey).toBe("testOK");
    client.answer("QORVEX:INFO?", "QORVEX:INFO:broken");
    await session.checkUSBConnection();
    expect(session.store.getState().maintenanceResultKey).toBe("testFailed");
  });
});

describe("reboot", () => {
  const rebootable = { capabilities: "reboot", deviceId: "QX-01" };

  it("reboots, reconnects to the same port and checks the device id", async () => {
    const { session, client } = await connectedSession(rebootable);
    client.answer("QORVEX:REBOOT", "QORVEX:REBOOT_OK");
    session.startAutoConnection();
    const rebooting = session.rebootDevice(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(session.store.getState().maintenanceResultKey).toBe("rebootPending");
    expect(session.store.getState().snapshot.connectionState).toBe("reconnecting");
    await vi.advanceTimersByTimeAsync(900);
    await rebooting;
    expect(session.store.getState().maintenanceResultKey).toBe("rebootOK");
    // the ticks stood still: the reboot's reconnect was the only one
    expect(client.connects).toHaveLength(2);
    const reboot = client.requests.find((r) => r.command === "QORVEX:REBOOT");
    expect(reboot?.prefixes).toEqual(["QORVEX:REBOOT_OK", "QORVEX:REBOOT_ERR:"]);
    expect(reboot?.options).toEqual({ timeoutMs: 2000, expectedConnectionId: 1 });
    session.stopAutoConnection();
  });

  it("ends disconnected with rebootFailed when another device comes back", async () => {
    const { session, client } = await connectedSession(rebootable);
    client.answer("QORVEX:REBOOT", "QORVEX:REBOOT_OK");
    client.answer("QORVEX:INFO?", INFO_REPLY.replace("id=QX-01", "id=QX-99"));
    const rebooting = session.rebootDevice(false);
    await vi.advanceTimersByTimeAsync(900);
    await rebooting;
    expect(session.store.getState().maintenanceResultKey).toBe("rebootFailed");
    expect(session.store.getState().snapshot.connectionState).toBe("disconnected");
  });

  it("fails when the device refuses, and keeps the link", async () => {
    const { session, client } = await connectedSession(rebootable);
    client.answer("QORVEX:REBOOT", "QORVEX:REBOOT_ERR:busy");
    await session.rebootDevice(false);
    expect(session.store.getState().maintenanceResultKey).toBe("rebootFailed");
    expect(session.store.getState().snapshot.connectionState).toBe("connected");
  });

  it("sends nothing during a task write or focus session, or without the capability", async () => {
    const { session, client } = await connectedSession(rebootable);
    const before = client.requests.length;
    await session.rebootDevice(true);
    session.beginTaskWrite(false);
    await session.rebootDevice(false);
    session.endTaskWrite();
    session.patchDeviceSnapshot({ firmwareInfo: null });
    await session.rebootDevice(false);
    expect(client.linesAfter(before)).toEqual(["QORVEX:WRITE", "QORVEX:WRITE_STOP"]);
  });
});
