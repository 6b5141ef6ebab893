// Pairing as a person does it in the real program: a claim code typed on the setup's connect
// step, or later in the general settings, against the fake cloud, which checks the code, the
// emulated device's proof and the installation's signature for real. The credential lands in
// the vault, the pending claim goes, and the owner profile leaves "local" for the cloud's copy.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, mainPageStarted, callNative, clickButton, typeInto as type, waitForPage, pageLoaded } from "./lib/cdp.mjs";
import { emulatorPath, startDevice } from "./lib/device.mjs";
import { programPath, repoRoot, screenshot, startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup } from "./lib/setup.mjs";
import { startFakeCloud } from "./lib/fakeCloud.mjs";
import { stopAll } from "./lib/teardown.mjs";

const missing = [programPath, emulatorPath].find((path) => !existsSync(path));
const artifacts = join(repoRoot, "tests/e2e/artifacts");
const mainUrl = "qorvex://localhost/index.html";
const deviceId = "QVX-E2E-PAIR";
const pendingAccounts = ["pending-claim-code", "pending-claim-request", "pending-claim-original-request"];
const syncedText = "Synced with Qorvex Cloud.";
const localText = "Saved on this PC and waiting for pairing.";

async function openMain(display, options) {
  const program = await startProgram({ display, ...options });
  const page = await CdpSession.open(await waitForPage(program.debugPort, (t) => t.url === mainUrl));
  await page.waitFor(pageLoaded);
  return { program, page };
}

async function secret(page, account) {
  const answer = await callNative(page, "secret_get", { account });
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.payload === null ? null : Buffer.from(answer.payload, "base64").toString("utf8");
}

// The credential's payload, checked to belong to this installation and the device.
async function assertPaired(page) {
  const credential = await secret(page, "pairing-credential");
  assert.notEqual(credential, null, "no credential in the vault");
  const payload = JSON.parse(Buffer.from(credential.split(".")[1], "base64url").toString("utf8"));
  const identity = await callNative(page, "identity_current");
  assert.deepEqual([payload.type, payload.installationId, payload.deviceId], ["qorvex-pairing", identity.payload.id, deviceId]);
  for (const account of pendingAccounts) assert.equal(await secret(page, account), null, account);
}

const click = (page, text, scope) => clickButton(page, text, scope);

const next = (page) => page.evaluate(`document.querySelector(".onb-nav .h-btn.prominent").click()`);
const textOf = (page, selector) => page.evaluate(`document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);
const waitForText = (page, selector, text) =>
  page.waitFor(`(document.querySelector(${JSON.stringify(selector)})?.textContent ?? "").includes(${JSON.stringify(text)})`);

async function openGeneralSettings(page) {
  await page.waitFor(mainPageStarted);
  await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes("Settings")).click()`);
  await page.waitFor(`document.querySelector(".set-profile-status") !== null`);
}

describe("pairing typed by a person", { skip: missing && `${missing} is not built` }, () => {
  let screen;
  let cloud;
  let device;
  let work;

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    work = mkdtempSync(join(tmpdir(), "qorvex-pairing-e2e-"));
    cloud = await startFakeCloud([], { stateDir: join(work, "cloud") });
    device = await startDevice(["--device-id", deviceId]);
    screen = await startDisplay();
  });

  after(() => stopAll({ device, cloud, display: screen, folder: work }));

  describe("on the setup's connect step", () => {
    let run;
    before(async () => {
      run = await openMain(screen.display, { env: { ...device.env, ...cloud.programEnv } });
    });
    after(() => stopAll({ page: run?.page, program: run?.program }));

    it("tells a refused code and lets the setup go on without it, then pairs with a good one and moves on", async () => {
      const { page } = run;
      await page.waitFor(`document.querySelector(".onb-nav .h-btn.prominent") !== null`);
      await next(page);
      await page.waitFor(`document.querySelector(".onb-input") !== null`);
      await type(page, ".onb-input", "Dilnoza Karimova");
      await page.waitFor(`!document.querySelector(".onb-nav .h-btn.prominent").disabled`);
      await next(page);
      await page.waitFor(`document.querySelector(".onb-languages") !== null`);
      await click(page, "English", ".onb-languages");
      await next(page);
      await page.waitFor(`document.querySelector(".onb-claim input") !== null`);
      screenshot(screen.display, join(artifacts, "pairing-connect-step.png"));

      await type(page, ".onb-claim input", "qx-wrong-0000");
      await click(page, "Pair", ".onb-claim");
      await waitForText(page, ".onb-notice", "CLAIM_CODE_INVALID");
      assert.match(await textOf(page, ".onb-step.current"), /Connect/);
      // Pairing is optional: the connected device may go on unpaired, and the refused code
      // and its claim are gone, so nothing sends them again.
      await page.waitFor(`!document.querySelector(".onb-nav .h-btn.prominent").disabled`);
      assert.equal(await secret(page, "pairing-credential"), null);
      for (const account of pendingAccounts) assert.equal(await secret(page, account), null, account);
      screenshot(screen.display, join(artifacts, "pairing-connect-refused.png"));

      // The code as printed, in lower case with blanks and dashes.
      await type(page, ".onb-claim input", " qx-test code ");
      await click(page, "Pair", ".onb-claim");
      await page.waitFor(`document.querySelector(".onb-tests") !== null`);
      assert.match(cloud.output(), new RegExp(`PAIRED ${deviceId} `));
      await assertPaired(page);
    });

    it("the owner profile leaves \"local\" for the cloud's copy once the setup is done", async () => {
      const { page } = run;
      await click(page, "Idle", ".onb-tests");
      await page.waitFor(`!document.querySelector(".onb-nav .h-btn.prominent").disabled`);
      await next(page);
      await waitForText(page, ".onb-step.current", "Habits");
      await next(page);
      await page.waitFor(`document.querySelector(".onb-summary") !== null`);
      await next(page);
      await openGeneralSettings(page);
      await waitForText(page, ".set-profile-status", syncedText);
      assert.equal(await page.evaluate(`document.querySelector(".set-profile input").value`), "Dilnoza Karimova");
      assert.match(await textOf(page, ".settings-column"), /This PC and Qorvex are paired with your account\./);
    });
  });

  describe("later, from the general settings", () => {
    let run;
    let home;
    before(async () => {
      home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
      completeSetup(home);
      run = await openMain(screen.display, { home, env: { ...device.env, ...cloud.programEnv } });
      await openGeneralSettings(run.page);
    });
    after(() => stopAll({ page: run?.page, program: run?.program, folder: home }));

    it("pairs the connected device with a typed code the same way", async () => {
      const { page } = run;
      await page.waitFor(`document.querySelector(".set-pairing input") !== null`);
      assert.match(await textOf(page, ".set-profile-status"), new RegExp(localText.replace(/\./g, "\\.")));

      // A claim left pending for another device with the same code, and a cloud that fails
      // without a word: typing the code again starts a new claim, and the failure is told in
      // the page's language.
      const identity = (await callNative(page, "identity_current")).payload;
      const stale = { serial: "QVX-OTHER", installationId: identity.id, challengeId: "ch-old", nonce: "n-old",
        claimCode: "qx-test-code", hardwareProof: "ab".repeat(32), publicKey: identity.publicKey,
        deviceName: "old-pc", appVersion: "0.0.1", installationProof: "c2ln" };
      for (const [account, text] of [["pending-claim-code", "qx-test-code"], ["pending-claim-request", JSON.stringify(stale)]]) {
        const answer = await callNative(page, "secret_set", { account, value: Buffer.from(text).toString("base64") });
        assert.equal(answer.ok, true, JSON.stringify(answer));
      }
      await cloud.post("/test/pairing/fail", { status: 503, count: 1 });
      await type(page, ".set-pairing input", "qx-test-code");
      await click(page, "Pair", ".set-pairing");
      await waitForText(page, ".set-pairing-error", "Qorvex Cloud rejected the request.");
      assert.equal(await secret(page, "pending-claim-request"), null);
      assert.equal(await secret(page, "pending-claim-code"), "qx-test-code");

      await type(page, ".set-pairing input", "QX-WRONG-0000");
      await click(page, "Pair", ".set-pairing");
      await waitForText(page, ".set-pairing-error", "CLAIM_CODE_INVALID");
      assert.equal(await secret(page, "pairing-credential"), null);
      assert.equal(await secret(page, "pending-claim-code"), null);

      await type(page, ".set-pairing input", "qx-test-code");
      await click(page, "Pair", ".set-pairing");
      await waitForText(page, ".settings-column", "This PC and Qorvex are paired with your account.");
      assert.equal(await page.evaluate(`document.querySelector(".set-pairing")`), null);
      await assertPaired(page);
      await waitForText(page, ".set-profile-status", syncedText);
      screenshot(screen.display, join(artifacts, "pairing-settings-paired.png"));
    });
  });
});
