// The firmware updater and the device heartbeat as the app links them: the post-boot check
// proves the restarted device to the cloud with a heartbeat of its new firmware.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createHeartbeat, type HeartbeatReport } from "../../cloud/heartbeat";
import { makeUpdater } from "../../device/update/testUpdater";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});

afterEach(() => vi.useRealTimers());

async function updateWithHeartbeat(deviceId: string) {
  // The device comes back still validating its image for a few answers.
  const t = await makeUpdater({ before: { id: deviceId }, pendingReads: 3 });
  const beats: HeartbeatReport[] = [];
  const heartbeat = createHeartbeat({
    device: t.session,
    post: async (report) => {
      beats.push(report);
      return { accepted: true, nextHeartbeatSeconds: 300 };
    },
    appVersion: "1.1.4",
  });
  t.session.attachHeartbeat(heartbeat);
  t.updater.attachHeartbeat(heartbeat);
  heartbeat.connectionChanged();
  await vi.advanceTimersByTimeAsync(0);
  t.updater.startUpdate();
  await vi.advanceTimersByTimeAsync(120_000);
  heartbeat.stop();
  return { ...t, beats };
}

describe("the post-boot check with the device heartbeat", () => {
  it("sends a heartbeat of the new firmware on the new connection and then reports SUCCESS", async () => {
    const t = await updateWithHeartbeat("QRV-0001");
    expect(t.state()).toMatchObject({ stage: "completed", experience: "success", error: null });
    const afterRestart = t.beats.filter((beat) => beat.firmwareVersion === "1.5.0");
    expect(afterRestart.length).toBeGreaterThan(0);
    expect(afterRestart[0]).toMatchObject({ serial: "QRV-0001", otaSlot: "ota_1", status: "healthy" });
    // The uptime counts from the connection after the restart, not from the first one.
    expect(afterRestart[0].uptime).toBeLessThan(60);
    expect(t.cloud.statuses().at(-1)).toBe("SUCCESS");
    expect(t.session.store.getState().snapshot.cloudState).toBe("online");
  });

  it("fails the update when the cloud cannot hear the device: a device id that is not the maker's", async () => {
    const t = await updateWithHeartbeat("QX-01");
    expect(t.beats).toEqual([]);
    expect(t.state()).toMatchObject({ stage: "failed", error: { kind: "cloudRejected", detail: "HARDWARE_PROOF_UNAVAILABLE" } });
    expect(t.cloud.statuses()).not.toContain("SUCCESS");
  });
});
