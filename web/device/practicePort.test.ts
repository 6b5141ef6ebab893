import { describe, expect, it } from "vitest";
import { DeviceCommands } from "./deviceCommands";
import { DeviceSession } from "./deviceSession";
import { PRACTICE_PORT } from "./deviceStore";
import { PRACTICE_DEVICE_ID, withPracticePort } from "./practicePort";
import { MemoryDocuments } from "./testSession";
import { FakeSerialClient, port } from "./testSerialClient";

function practiceSession(ports = [port("COM5")]) {
  const serial = new FakeSerialClient();
  serial.ports = ports;
  const session = new DeviceSession({ client: withPracticePort(serial), documents: new MemoryDocuments(), log: () => undefined });
  return { serial, session };
}

async function onPracticePort(made = practiceSession([])) {
  await made.session.refreshPorts();
  made.session.setSelectedPort(PRACTICE_PORT.path);
  expect(await made.session.connectSelectedPortAndWait()).toBe(true);
  return made;
}

describe("the practice port", () => {
  it("is listed last, once, and is never connected by the auto-connection", async () => {
    const { serial, session } = practiceSession([port("COM5", { known: false })]);
    await session.refreshPorts();
    expect(session.store.getState().ports.map((entry) => [entry.path, entry.known])).toEqual([
      ["COM5", false],
      [PRACTICE_PORT.path, false],
    ]);
    await session.autoConnectionTick();
    expect(session.connected()).toBe(false);
    expect(serial.connects).toEqual([]);
  });

  it("is listed even when the system's listing fails", async () => {
    const { serial, session } = practiceSession();
    serial.listPorts = () => Promise.reject(new Error("no ports"));
    await session.refreshPorts();
    expect(session.store.getState().ports.map((entry) => entry.path)).toEqual([PRACTICE_PORT.path]);
  });

  it("connects and answers the information, a ping and a cue at once, without a line on the serial port", async () => {
    const { serial, session } = await onPracticePort();
    expect(session.store.getState().snapshot).toMatchObject({ connectionState: "connected", portPath: PRACTICE_PORT.path, deviceId: PRACTICE_DEVICE_ID });
    expect(await session.sendAsync(DeviceCommands.previewIdle)).toBe(true);
    expect(await session.syncSleepSchedule({ enabled: true, sleepMinute: 1320, wakeMinute: 420 }, new Date())).toBe(true);
    await session.checkUSBConnection();
    expect(session.store.getState().maintenanceResultKey).toBe("testOK");
    expect(serial.connects).toEqual([]);
    expect(serial.requests).toEqual([]);
  });

  it("gives no hardware proof: a practice device holds no device key", async () => {
    const { session } = await onPracticePort();
    await expect(session.requestPairingProof("n".repeat(32), "install-1")).rejects.toMatchObject({ kind: "hardwareProofUnavailable" });
  });

  it("hands the port back to the real device once disconnected", async () => {
    const made = await onPracticePort(practiceSession([port("COM5")]));
    await made.session.disconnect();
    made.session.setSelectedPort("COM5");
    expect(await made.session.connectSelectedPortAndWait()).toBe(true);
    expect(made.serial.connects.map((connect) => connect.path)).toEqual(["COM5"]);
    expect(made.session.store.getState().connectionID).not.toBe(0);
  });
});
