import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DeviceSession } from "./deviceSession";
import { FirmwareUpdater } from "./update/firmwareUpdater";
import { deviceRegistration } from "./registration";
import { makeSession } from "./testSession";
import { port } from "./testSerialClient";
import { MemoryKv, ScriptedCloud } from "./update/testUpdater";
import { createUpdateJournal } from "./update/updateJournal";

function registration(session: DeviceSession) {
  const documents = new MemoryKv();
  const updater = new FirmwareUpdater({ device: session, cloud: new ScriptedCloud(), documents, journal: createUpdateJournal(documents) });
  return { updater, feature: deviceRegistration(session, updater) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the device feature", () => {
  it("hands the start sequence a session whose auto-connection runs once however often it is started", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    const device = registration(session).feature.services?.device;
    if (!device) throw new Error("the device feature names no device service");
    device.init();
    device.startAutoConnection();
    device.startAutoConnection();
    await vi.advanceTimersByTimeAsync(0);
    expect(client.connects).toHaveLength(1);
    expect(device.isConnected(device.store.getState().snapshot)).toBe(true);
    device.stopAutoConnection();
    client.ports = [];
    await vi.advanceTimersByTimeAsync(10_000);
    // a stopped loop leaves the link as it is
    expect(device.isConnected(device.store.getState().snapshot)).toBe(true);
  });

  it("shows the frame the connection state", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    const link = registration(session).feature.links?.device;
    if (!link) throw new Error("the device feature links no device");
    const seen: string[] = [];
    link.connection.subscribe((state) => seen.push(state.connectionState));
    await session.refreshPorts();
    await session.connectSelectedPortAndWait();
    expect(link.connection.getState()).toEqual({ connectionState: "connected" });
    expect(seen).toContain("connecting");
  });

  it("hands over the firmware updater and shows the frame its notice", () => {
    const { session } = makeSession();
    const { updater, feature } = registration(session);
    const firmware = feature.services?.firmware;
    const notice = feature.links?.firmware?.notice;
    if (!firmware || !notice) throw new Error("the device feature names no firmware service or notice");
    expect(firmware.store.getState().lastFirmwareCheckAt).toBeNull();
    expect(notice.getState()).toEqual({ stage: "idle", firmwareVersion: null });
    updater.store.setState(({ state }) => ({
      state: { ...state, stage: "transferring", experience: "transferring", manifest: { firmwareVersion: "1.5.0" } as never },
    }));
    expect(firmware.isUpdating(firmware.store.getState().state)).toBe(true);
    expect(notice.getState()).toEqual({ stage: "transferring", firmwareVersion: "1.5.0" });
  });
});
