// A whole firmware update in the real program: the device emulator on a pseudo-terminal and
// the fake cloud with a signed image. The page connects the device, checks the cloud, and
// the update runs from the download to the post-boot check; the fake cloud hears every step.
// The program must trust the test key: configure the build with
//   -DQORVEX_FIRMWARE_PUBLIC_KEY=Ytfb3QUg1oBsz4RIIAPvsux2pa57Eq/NCNymaDZ0dio=
// (the public half of tests/tools/fake-cloud/test-signing-key.pem); otherwise this test is
// skipped.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, waitForPage } from "./lib/cdp.mjs";
import {
  callOn, emulatorPath, findPageObject, makeImage, programFirmwareKey, startEmulator, startFakeCloud, waitOn,
} from "./lib/firmware.mjs";
import { startDisplay, startProgram } from "./lib/program.mjs";

const testKey = "Ytfb3QUg1oBsz4RIIAPvsux2pa57Eq/NCNymaDZ0dio=";
const skip =
  programFirmwareKey() !== testKey
    ? "the program was not built to trust the test firmware key"
    : !existsSync(emulatorPath)
      ? "the device emulator is not built"
      : false;

const isSession = "(o) => o && typeof o.scanAndConnectAndWait === 'function' && typeof o.store === 'function'";
const isUpdater = "(o) => o && typeof o.startUpdate === 'function' && typeof o.store === 'function'";
const updaterState = `function () {
  const { state } = this.store.getState();
  return { stage: state.stage, experience: state.experience, error: state.error && state.error.message,
           log: state.logLines.slice(-6), manifest: state.manifest && state.manifest.firmwareVersion };
}`;

// One program with one emulated device and the fake cloud offering 1.4.0 build 57.
async function updateRun(emulatorKnobs) {
  const dir = mkdtempSync(join(tmpdir(), "qorvex-fw-e2e-"));
  const cloud = await startFakeCloud(join(dir, "cloud"));
  const image = makeImage(cloud.imagesDir, { version: "1.4.0", build: 57, size: 64 * 1024 });
  await cloud.offer({
    version: image.version,
    buildNumber: image.build,
    image: image.path.slice("/firmware/".length),
    sha256: image.sha256,
    signature: image.signature,
    size: image.expectedSize,
    securityVersion: 2,
  });
  const device = await startEmulator(join(dir, "device"), [
    "--protocol", "11", "--signing-key", image.publicKey, "--update-build", "57", "--reboot-ms", "1500",
    ...emulatorKnobs,
  ]);
  const display = await startDisplay();
  const program = await startProgram({
    display: display.display,
    env: {
      QORVEX_TEST_SERIAL_PORTS: device.portsFile,
      QORVEX_CA_FILE: cloud.caFile,
      QORVEX_TEST_CLOUD_URL: `${cloud.url}/v1`,
    },
  });
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"));
  const page = await CdpSession.open(target);
  await page.send("Runtime.enable");
  await page.waitFor(`document.readyState === "complete"`, 20000);
  return {
    cloud,
    device,
    page,
    program,
    async stop() {
      page.close();
      await program.stop();
      display.stop();
      device.stop();
      cloud.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Connects the emulated device as the user's search does; the connection starts the
// automatic silent check, after which the frame shows the firmware notice.
async function connectAndCheck(run) {
  const session = await findPageObject(run.page, isSession);
  assert.equal(await callOn(run.page, session, "function () { return this.scanAndConnectAndWait(); }"), true);
  await run.page.waitFor(`Boolean(document.querySelector(".firmware-notice"))`, 20000);
  const updater = await findPageObject(run.page, isUpdater);
  const state = await callOn(run.page, updater, updaterState);
  assert.equal(state.stage, "updateAvailable", JSON.stringify(state));
  assert.equal(state.manifest, "1.4.0");
  return updater;
}

async function updateUntil(run, updater, experiences) {
  await callOn(run.page, updater, "function () { this.startUpdate(); return true; }");
  return waitOn(
    run.page,
    updater,
    `function () { const s = (${updaterState}).call(this); return { ...s, done: ${JSON.stringify(experiences)}.includes(s.experience) }; }`,
    `the update did not end in ${experiences.join(" or ")}`,
    120000,
  );
}

describe("firmware update against the device emulator and the fake cloud", { skip }, () => {
  it("installs a signed release: the device restarts on the new slot and the cloud hears SUCCESS", async () => {
    // The device comes back with a void INFO answer and a few "pending" ones, and writes
    // its OTA state in capitals.
    const run = await updateRun(["--info-failures", "1", "--pending-reads", "3", "--ota-state-upper"]);
    try {
      const updater = await connectAndCheck(run);
      const end = await updateUntil(run, updater, ["success", "failed", "rolledBack", "deviceDisconnected"]);
      assert.equal(end.experience, "success", JSON.stringify(end));
      const reports = await run.cloud.reports();
      assert.deepEqual(
        reports.map((r) => r.status),
        ["QUEUED", "DOWNLOADING", "VERIFYING", "TRANSFERRING", "INSTALLING", "REBOOTING", "VALIDATING", "SUCCESS"],
      );
      assert.deepEqual(reports.at(-1).keys, ["serial", "releaseId", "installationId", "status", "fromVersion"]);
      assert.equal(reports.at(-1).fromVersion, "1.3.0");
      const session = await findPageObject(run.page, isSession);
      const info = await callOn(run.page, session, "function () { return this.store.getState().snapshot.firmwareInfo; }");
      assert.equal(info.firmwareVersion, "1.4.0");
      assert.equal(info.buildNumber, 57);
      assert.equal(info.activeSlot, "ota_1");
    } finally {
      await run.stop();
    }
  });

  it("reports ROLLED_BACK when the device comes back on its old firmware", async () => {
    const run = await updateRun(["--reboot", "rolls-back"]);
    try {
      const updater = await connectAndCheck(run);
      const end = await updateUntil(run, updater, ["success", "failed", "rolledBack", "deviceDisconnected"]);
      assert.equal(end.experience, "rolledBack", JSON.stringify(end));
      const reports = await run.cloud.reports();
      assert.equal(reports.at(-1).status, "ROLLED_BACK");
      assert.equal(reports.at(-1).failureReason, "Versiya tasdiqlanmadi");
      assert.ok(!reports.some((r) => r.status === "SUCCESS"));
    } finally {
      await run.stop();
    }
  });
});
