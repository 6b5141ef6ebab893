// A whole firmware update in the real program: the device emulator on a pseudo-terminal and
// the fake cloud with a signed image. The page connects the device, checks the cloud, and
// the update runs from the download to the post-boot check; the fake cloud hears every step.
// The image is signed with tests/tools/fake-cloud/test-signing-key.pem, so the test runs the
// program that the tests build to trust its public half (tests/tools/test-key-program); the
// release program keeps the key of its build setting.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { callNative, reportTraffic } from "./lib/cdp.mjs";
import { emulatorPath } from "./lib/device.mjs";
import {
  callOn, connectAndCheck, findPageObject, isSession, testKeyProgramPath, updateRun, updaterState, updateUntil, waitOn,
} from "./lib/firmware.mjs";
import { repoRoot, screenshot, sleep } from "./lib/program.mjs";

const skip =
  !existsSync(testKeyProgramPath)
    ? "the test-key program is not built"
    : !existsSync(emulatorPath)
      ? "the device emulator is not built"
      : false;

// The firmware panel of the hub, opened from the frame's notice, on its advanced tab.
async function openFirmwarePanel(run) {
  await run.page.evaluate(`document.querySelector(".firmware-notice").click()`);
  await run.page.waitFor(`document.querySelector(".hub-tabs") !== null`);
  await run.page.evaluate(`[...document.querySelectorAll(".hub-tabs button")].find((b) => b.textContent.trim() === "Advanced").click()`);
  await run.page.waitFor(`document.querySelector(".hub-firmware") !== null`);
}

// The outcome on screen once the reconnection's automatic check has had its time, and after
// one more silent check such as the window's focus starts (the reconnection's may have come
// while the update still ran, and was then dropped).
async function outcomeAfterReconnectionCheck(run, updater) {
  await sleep(3000);
  await callOn(run.page, updater, "function () { this.checkForUpdate(true); }");
  await sleep(2000);
  const state = await callOn(run.page, updater, updaterState);
  const panel = await run.page.evaluate(`document.querySelector(".hub-firmware")?.textContent ?? ""`);
  return { experience: state.experience, panel };
}

describe("firmware update against the device emulator and the fake cloud", { skip }, () => {
  it("installs a signed release: the device restarts on the new slot and the cloud hears SUCCESS", async () => {
    // The device comes back with a void INFO answer and a few "pending" ones, and writes
    // its OTA state in capitals.
    const run = await updateRun(["--info-failures", "1", "--pending-reads", "3", "--ota-state-upper"]);
    try {
      const updater = await connectAndCheck(run);
      const artifacts = join(repoRoot, "tests/e2e/artifacts");
      mkdirSync(artifacts, { recursive: true });
      screenshot(run.display.display, join(artifacts, "firmware-notice.png"));
      await openFirmwarePanel(run);
      const end = await updateUntil(run, updater, ["success", "failed", "rolledBack", "deviceDisconnected"]);
      assert.equal(end.experience, "success", JSON.stringify(end));
      const shown = await outcomeAfterReconnectionCheck(run, updater);
      assert.equal(shown.experience, "success");
      assert.match(shown.panel, /Qorvex updated/);
      const reports = await run.cloud.reports();
      assert.deepEqual(
        reports.map((r) => r.status),
        ["QUEUED", "DOWNLOADING", "VERIFYING", "TRANSFERRING", "INSTALLING", "REBOOTING", "VALIDATING", "SUCCESS"],
      );
      assert.deepEqual(reports.at(-1).keys, ["serial", "releaseId", "installationId", "status", "fromVersion"]);
      assert.equal(reports.at(-1).fromVersion, "1.3.0");
      // The cloud heard the restarted device itself: the first heartbeat of the new connection
      // and the one the post-boot check sends.
      const beats = await run.cloud.heartbeats();
      const restarted = beats.filter((beat) => beat.report.firmwareVersion === "1.4.0");
      assert.ok(restarted.length >= 2, JSON.stringify(beats));
      assert.ok(restarted.every((beat) => beat.proofValid), JSON.stringify(restarted));
      assert.equal(restarted[0].report.otaSlot, "ota_1");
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
      await openFirmwarePanel(run);
      const end = await updateUntil(run, updater, ["success", "failed", "rolledBack", "deviceDisconnected"]);
      assert.equal(end.experience, "rolledBack", JSON.stringify(end));
      const shown = await outcomeAfterReconnectionCheck(run, updater);
      assert.equal(shown.experience, "rolledBack");
      assert.match(shown.panel, /Qorvex returned to a safe version/);
      assert.equal(await run.page.evaluate(`document.querySelector(".firmware-notice") === null`), true);
      const reports = await run.cloud.reports();
      assert.equal(reports.at(-1).status, "ROLLED_BACK");
      assert.equal(reports.at(-1).failureReason, "Versiya tasdiqlanmadi");
      assert.ok(!reports.some((r) => r.status === "SUCCESS"));
    } finally {
      await run.stop();
    }
  });

  it("a device whose first boot outlasts the reconnection fails the update, and shows its true state once back", async () => {
    // Six reconnection attempts and the rollback detection's six more are over long before
    // the device returns.
    const run = await updateRun(["--reboot-ms", "30000"]);
    try {
      const updater = await connectAndCheck(run);
      await openFirmwarePanel(run);
      const end = await updateUntil(run, updater, ["success", "failed", "rolledBack", "deviceDisconnected"]);
      assert.equal(end.experience, "failed", JSON.stringify(end));
      assert.match(end.error, /reconnectFailed/);
      const reports = await run.cloud.reports();
      assert.equal(reports.at(-1).status, "FAILED");

      // The device comes back on the new firmware; the page connects it by itself.
      const session = await findPageObject(run.page, isSession);
      await waitOn(
        run.page,
        session,
        "function () { const s = this.store.getState().snapshot; return { done: s.connectionState === 'connected', state: s.connectionState }; }",
        "the returning device was not connected",
        60000,
      );
      const shown = await outcomeAfterReconnectionCheck(run, updater);
      const artifacts = join(repoRoot, "tests/e2e/artifacts");
      mkdirSync(artifacts, { recursive: true });
      screenshot(run.display.display, join(artifacts, "firmware-late-return.png"));
      assert.equal(shown.experience, "upToDate", JSON.stringify(shown));
      assert.doesNotMatch(shown.panel, /Connection to Qorvex was lost/);
      const info = await callOn(run.page, session, "function () { return this.store.getState().snapshot.firmwareInfo; }");
      assert.equal(info.firmwareVersion, "1.4.0");
    } finally {
      await run.stop();
    }
  });

  // A quit while the device's link is held by the update: the page's app_quit ends the loop,
  // the wait for the device is told to stop, and the worker lets the process end. Before, only
  // the watchdog's forced exit ended it (about 6 s after the request).
  const quitCases = [
    {
      what: "the transfer waits for an acknowledgement",
      // At the line's real speed the transfer of this image takes about half a minute, a chunk
      // and its acknowledgement after another, far longer than the quit's watchdog.
      knobs: ["--throttle"],
      imageSize: 256 * 1024,
      holding: async (run, updater) => {
        await waitOn(
          run.page,
          updater,
          `function () { const s = (${updaterState}).call(this); return { ...s, done: s.stage === "transferring" }; }`,
          "the transfer did not begin",
          60000,
        );
        await sleep(1500);
      },
    },
    {
      what: "the device prepares the update (before its ready line)",
      knobs: ["--begin=preparing", "--prepare-ms", "15000"],
      imageSize: 64 * 1024,
      holding: async (run) => {
        const began = () => run.device.lines().some((line) => line.startsWith("QORVEX:OTA_BEGIN:"));
        const deadline = Date.now() + 60000;
        while (!began()) {
          if (Date.now() > deadline) throw new Error("the device was never asked to begin the update");
          await sleep(100);
        }
        // Past the preparing reply, into the wait for the ready line.
        await sleep(1500);
      },
    },
  ];
  for (const c of quitCases) {
    it(`a quit while ${c.what} ends the process before the watchdog`, async () => {
      const run = await updateRun(c.knobs, { imageSize: c.imageSize });
      try {
        const updater = await connectAndCheck(run);
        await callOn(run.page, updater, "function () { this.startUpdate(); return true; }");
        await c.holding(run, updater);
        const seen = await reportTraffic(run.page, { events: ["app://quit-requested"], commands: ["app_quit"] });
        const asked = Date.now();
        // As the tray's "Quit" asks; the answer may never come back from a process that ends.
        callNative(run.page, "app_request_quit").catch(() => undefined);
        const { code } = await run.program.exitedWithin(8000, `the program asked to quit while ${c.what}`);
        const took = Date.now() - asked;
        assert.equal(code, 0);
        assert.ok(seen.some((s) => s.what === "app_quit"), "the page answered the quit request");
        // The watchdog ends the process 2.5 s after the request: an end before that came from
        // the page's app_quit, with the wait for the device told to stop.
        console.log(`quit while ${c.what}: the process ended ${took} ms after the request`);
        assert.ok(took < 2500, `the process ended ${took} ms after the quit request`);
      } finally {
        await run.stop();
      }
    });
  }
});

