// Pairing and the owner profile through the real program: the front end's cloud code runs in
// the main page, signs with the installation's key in the vault, asks the emulated device for
// its proof over the serial line and talks to the fake cloud through the program's HTTPS
// client. The fake cloud checks both proofs for real.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createHmac, randomUUID } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, callNative, waitForPage, pageLoaded } from "./lib/cdp.mjs";
import { esbuildPath, probeScript } from "./lib/cloudProbeScript.mjs";
import { emulatorPath, startDevice } from "./lib/device.mjs";
import { programPath, startDisplay, startProgram } from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { startFakeCloud } from "./lib/fakeCloud.mjs";

const missing = [programPath, emulatorPath, esbuildPath].find((path) => !existsSync(path));
const claimCode = "qx-7k2m 9pld";
const deviceId = "QVX-E2E-0042";

// A call to the fake cloud from the test itself, as another client of the same account.
function cloudCall(cloud, method, path, { body, bearer } = {}) {
  const url = new URL(`${cloud.url}/v1/${path}`);
  const text = body === undefined ? undefined : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = request(url, {
      method,
      ca: readFileSync(cloud.caFile),
      headers: {
        ...(text ? { "Content-Type": "application/json" } : {}),
        ...(bearer ? { Authorization: `Bearer ${bearer}` } : {}),
      },
    }, (res) => {
      let data = "";
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, json: data ? JSON.parse(data) : null }));
    });
    req.on("error", reject);
    req.end(text);
  });
}

describe("cloud pairing and owner profile in the program", { skip: missing && `${missing} is not built` }, () => {
  let work;
  let display;
  let cloud;
  let device;
  let program;
  let page;
  const probe = (expression) => page.evaluate(`window.__cloudProbe.${expression}`);
  const secret = async (account) => {
    const answer = await callNative(page, "secret_get", { account });
    assert.equal(answer.ok, true);
    return answer.payload === null ? null : Buffer.from(answer.payload, "base64").toString("utf8");
  };

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qorvex-cloud-e2e-"));
    cloud = await startFakeCloud(["--claim-codes", "QX-7K2M-9PLD"], { stateDir: join(work, "cloud") });
    device = await startDevice(["--device-id", deviceId]);
    display = await startDisplay();
    program = await startProgram({
      display: display.display,
      env: { QORVEX_CA_FILE: cloud.caFile, QORVEX_TEST_CLOUD_URL: `${cloud.url}/v1` },
    });
    const target = await waitForPage(program.debugPort, (t) => t.url === "qorvex://localhost/index.html");
    page = await CdpSession.open(target);
    await page.waitFor(pageLoaded);
    await page.evaluate(`${await probeScript()}; true`);
    assert.match(await probe(`connect(${JSON.stringify(device.port)})`), /PONG/);
  });

  after(() => stopAll({ page, program, device, cloud, display, folder: work }));

  it("refuses a forged device proof and keeps the claim for a retry", async () => {
    assert.equal(await probe(`pair(${JSON.stringify(deviceId)}, ${JSON.stringify(claimCode)}, null, "00".repeat(32))`),
      "rejected HARDWARE_PROOF_INVALID");
    assert.equal(JSON.parse(await secret("pending-claim-request")).serial, deviceId);
    assert.equal(await secret("pairing-credential"), null);
    await probe("unpair()");
  });

  it("refuses a claim whose installation proof does not verify", async () => {
    const identity = await callNative(page, "identity_current");
    const challenge = await cloudCall(cloud, "POST", "devices/pair/challenge", {
      body: { serial: deviceId, installationId: identity.payload.id },
    });
    const claim = {
      serial: deviceId,
      installationId: identity.payload.id,
      challengeId: challenge.json.challengeId,
      nonce: challenge.json.nonce,
      claimCode,
      hardwareProof: createHmac("sha256", "qorvex-emulator-device-secret")
        .update(`${challenge.json.nonce}:${identity.payload.id}`).digest("hex"),
      publicKey: identity.payload.publicKey,
      deviceName: "e2e",
      appVersion: "1.1.4",
      // A real signature of the program's key, but over another text.
      installationProof: (await callNative(page, "identity_sign", { payload: "qorvex-claim-v1\nother" })).payload,
    };
    const answer = await cloudCall(cloud, "POST", "devices/pair/claim", { body: claim });
    assert.deepEqual([answer.status, answer.json.error.code], [403, "INSTALLATION_PROOF_INVALID"]);
  });

  it("pairs with the device's proof and the installation's signature, and keeps only the credential", async () => {
    assert.equal(await probe(`pair(${JSON.stringify(deviceId)}, ${JSON.stringify(claimCode)}, "  Aziza Karimova ")`), "paired");
    assert.match(cloud.output(), new RegExp(`PAIRED ${deviceId} `));
    const credential = await secret("pairing-credential");
    const payload = JSON.parse(Buffer.from(credential.split(".")[1], "base64url").toString("utf8"));
    const identity = await callNative(page, "identity_current");
    assert.deepEqual([payload.type, payload.installationId, payload.deviceId], ["qorvex-pairing", identity.payload.id, deviceId]);
    for (const account of ["pending-claim-code", "pending-claim-request", "pending-claim-original-request"]) {
      assert.equal(await secret(account), null, account);
    }
  });

  it("syncs the owner's name and shows a newer server name as a conflict until it is taken", async () => {
    const first = await probe(`profile("sync")`);
    assert.deepEqual([first.status, first.serverName, first.fullName], ["synced", null, "Aziza Karimova"]);
    // Another client of the pairing changes the name first.
    const bearer = await secret("pairing-credential");
    const other = await cloudCall(cloud, "PATCH", "devices/profile", {
      bearer, body: { fullName: "Aziza K.", expectedRevision: 1, requestId: randomUUID() },
    });
    assert.deepEqual(other.json, { fullName: "Aziza K.", profileRevision: 2 });

    const conflict = await probe(`profile("save", "Aziza Karimova-Olimova")`);
    assert.deepEqual([conflict.status, conflict.serverName, conflict.fullName], ["conflict", "Aziza K.", "Aziza Karimova-Olimova"]);
    const server = await cloudCall(cloud, "GET", "devices/profile", { bearer });
    assert.deepEqual(server.json, { fullName: "Aziza K.", profileRevision: 2 });

    const settled = await probe(`profile("accept")`);
    assert.deepEqual([settled.status, settled.serverName, settled.fullName], ["synced", null, "Aziza K."]);
  });
});
