import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deviceRegistration } from "./registration";
import { makeSession } from "./testSession";
import { port } from "./testSerialClient";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the device feature", () => {
  it("hands the start sequence a session whose auto-connection runs once however often it is started", async () => {
    const { session, client } = makeSession();
    client.ports = [port("COM5")];
    const device = deviceRegistration(session).services?.device;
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
    const link = deviceRegistration(session).links?.device;
    if (!link) throw new Error("the device feature links no device");
    const seen: string[] = [];
    link.connection.subscribe((state) => seen.push(state.connectionState));
    await session.refreshPorts();
    await session.connectSelectedPortAndWait();
    expect(link.connection.getState()).toEqual({ connectionState: "connected" });
    expect(seen).toContain("connecting");
  });
});
