// The device heartbeat of the real program: paired with the fake cloud, the program connects
// the emulated device by itself and reports it over HTTPS, each report proved by the device;
// the fake cloud checks the proofs for real. What a test can see of the schedule without
// timing it: the first report of a connection goes out at once, a failed one is tried again
// after the first retry delay (which the next report's uptime shows, counted by the program
// itself), an accepted one is not followed by another before the cloud's interval of 300 s,
// and a new connection starts over.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, callNative, waitForPage, pageLoaded } from "./lib/cdp.mjs";
import { esbuildPath, probeScript } from "./lib/cloudProbeScript.mjs";
import { emulatorPath, startDevice } from "./lib/device.mjs";
import { startFakeCloud } from "./lib/fakeCloud.mjs";
import { callOn, findPageObject, isSession } from "./lib/firmware.mjs";
import { programPath, sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { completeSetup } from "./lib/setup.mjs";

const missing = [programPath, emulatorPath, esbuildPath].find((path) => !existsSync(path));
// Heartbeats are only sent for the maker's devices, whose ids begin with "QRV-".
const deviceId = "QRV-E2E-0042";
const snapshotFields = `function () {
  const { connectionState, cloudState, lastHeartbeatAt } = this.store.getState().snapshot;
  return { connectionState, cloudState, lastHeartbeatAt };
}`;

describe("device heartbeat of the program", { skip: missing && `${missing} is not built` }, () => {
  // The helpers the tests share, started once; `listedPorts` is the file the program lists.
  let work, display, cloud, device, program, page, session, listedPorts;

  const beats = async () => (await cloud.get("/test/heartbeat")).beats;
  async function beatsUntil(count, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const list = await beats();
      if (list.length >= count || Date.now() > deadline) return list;
      await sleep(250);
    }
  }

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qorvex-heartbeat-e2e-"));
    cloud = await startFakeCloud(["--claim-codes", "QX-7K2M-9PLD"]);
    // The first report of the connection is refused as if the service were down.
    await cloud.post("/test/heartbeat", { fail: { status: 503, code: "SERVICE_UNAVAILABLE", times: 1 } });
    device = await startDevice(["--device-id", deviceId]);
    // The program lists this file's ports; it stays absent until the program is paired.
    listedPorts = join(work, "listed-ports.json");
    display = await startDisplay();
    const home = join(work, "home");
    completeSetup(home);
    program = await startProgram({
      display: display.display,
      home,
      env: { ...cloud.programEnv, QORVEX_TEST_SERIAL_PORTS: listedPorts },
    });
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"));
    page = await CdpSession.open(target);
    await page.send("Runtime.enable");
    await page.waitFor(pageLoaded);
    session = await findPageObject(page, isSession);
  });

  after(() => stopAll({ page, program, device, cloud, display, folder: work }));

  it("pairs the program with the device before the device is listed", async () => {
    await page.evaluate(`${await probeScript()}; true`);
    const probe = (expression) => page.evaluate(`window.__cloudProbe.${expression}`);
    assert.match(await probe(`connect(${JSON.stringify(device.port)})`), /PONG/);
    assert.equal(await probe(`pair(${JSON.stringify(deviceId)}, "qx-7k2m 9pld", "Aziza Karimova")`), "paired");
    await probe("disconnect()");
    const credential = await callNative(page, "secret_get", { account: "pairing-credential" });
    assert.notEqual(credential.payload, null);
    assert.deepEqual(await beats(), [], "no device of the page's own session, no heartbeat");
  });

  it("reports the connected device at once, retries a refused report, and then waits for the cloud's interval", async () => {
    copyFileSync(device.portsFile, listedPorts);
    const list = await beatsUntil(2, 30000);
    assert.equal(list.length, 2, JSON.stringify(list));
    const [refused, accepted] = list;
    for (const beat of list) {
      assert.equal(beat.proofValid, true, JSON.stringify(beat));
      assert.equal(beat.userAgent, "Qorvex/Windows");
      assert.deepEqual(Object.keys(beat.report).sort(), [
        "appVersion", "firmwareBuildNumber", "firmwareVersion", "hardwareRevision", "otaSlot", "serial", "status", "uptime",
      ]);
      assert.deepEqual(
        [beat.report.serial, beat.report.firmwareVersion, beat.report.firmwareBuildNumber, beat.report.hardwareRevision,
          beat.report.otaSlot, beat.report.status],
        [deviceId, "1.3.0", 41, "esp32s3-amoled-1.64", "ota_0", "healthy"],
      );
      assert.match(beat.timestamp, /^\d{13}$/);
    }
    assert.equal(refused.report.uptime, 0, "the first report goes out as the connection starts");
    // After one failure the program waits 5 s by its own clock before the next report.
    assert.ok(accepted.report.uptime >= 5, `the retry came after ${accepted.report.uptime} s of the connection`);
    assert.ok(accepted.report.uptime < 300, "a failure is retried sooner than the fallback interval");

    const state = await callOn(page, session, snapshotFields);
    assert.equal(state.connectionState, "connected");
    assert.equal(state.cloudState, "online");
    assert.equal(typeof state.lastHeartbeatAt, "number");
  });

  it("stops with the connection and starts over, at once, with the next one", async () => {
    await callOn(page, session, "function () { return this.disconnect(true); }");
    assert.equal((await callOn(page, session, snapshotFields)).cloudState, "offline");
    assert.equal(await callOn(page, session, "function () { return this.scanAndConnectAndWait(); }"), true);
    const list = await beatsUntil(3, 15000);
    assert.equal(list.length, 3, JSON.stringify(list));
    assert.equal(list[2].proofValid, true);
    assert.ok(list[2].report.uptime <= 2, `a new connection counts its uptime from 0, got ${list[2].report.uptime}`);
    await sleep(1000);
    assert.equal((await callOn(page, session, snapshotFields)).cloudState, "online");
    assert.equal((await beats()).length, 3);
  });
});
