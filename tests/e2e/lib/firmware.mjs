// What a firmware update of the real program needs around it: the fake cloud with a signed
// image on offer, the device emulator on a pseudo-terminal, and a way to reach the page's
// device session and firmware updater over DevTools.
import { spawnSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { CdpSession, waitForPage, pageLoaded } from "./cdp.mjs";
import { startDevice } from "./device.mjs";
import { buildPath, repoRoot, sleep, startDisplay, startProgram } from "./program.mjs";
import { stopAll } from "./teardown.mjs";
import { completeSetup } from "./setup.mjs";
import { startFakeCloud } from "./fakeCloud.mjs";
import { PATIENCE_MS } from "./patience.mjs";

const fakeCloudDir = join(repoRoot, "tests/tools/fake-cloud");
export const testSigningKey = join(fakeCloudDir, "test-signing-key.pem");

// The program built with the tests that trusts the public half of the test signing key
// (tests/tools/test-key-program); the release program trusts only its build setting.
export const testKeyProgramPath = join(buildPath, "tests", "qorvex-test-key");

// Writes a signed image with the committed test key and returns its release facts.
export function makeImage(imagesDir, { version, build, size }) {
  const run = spawnSync(
    process.execPath,
    [join(fakeCloudDir, "make-image.mjs"), "--images", imagesDir, "--key", testSigningKey, "--version", version,
      "--build", String(build), "--size", String(size)],
    { encoding: "utf8" },
  );
  if (run.status !== 0) throw new Error(`make-image failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// The fake cloud, with the test routes that set the release on offer and read the reports.
export async function startFirmwareCloud(stateDir) {
  const server = await startFakeCloud([], { stateDir });
  const { url, caFile, send } = server;
  return {
    url,
    caFile,
    imagesDir: join(stateDir, "images"),
    offer: (release) => send("PUT", "/test/firmware/release", release),
    reports: () => send("GET", "/test/firmware/reports"),
    heartbeats: async () => (await send("GET", "/test/heartbeat")).beats,
    stop: () => server.stop(),
  };
}

// A remote handle on the one object of the page for which `test` (the source of a function
// of one object) holds. The page's modules keep the device session and the updater to
// themselves; the heap does not. The features' stores come with the window's code that loads
// after its frame is shown, so a page just loaded may not hold the object yet.
export async function findPageObject(session, test) {
  const deadline = Date.now() + PATIENCE_MS;
  for (;;) {
    const found = await findPageObjectNow(session, test);
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`no object of the page passes ${test}`);
    await sleep(100);
  }
}

async function findPageObjectNow(session, test) {
  const { result: proto } = await session.send("Runtime.evaluate", { expression: "Object.prototype" });
  const { objects } = await session.send("Runtime.queryObjects", { prototypeObjectId: proto.objectId });
  try {
    const { result } = await session.send("Runtime.callFunctionOn", {
      objectId: objects.objectId,
      functionDeclaration: `function () { return this.find(${test}) ?? null; }`,
    });
    return result.objectId;
  } finally {
    await session.send("Runtime.releaseObject", { objectId: objects.objectId }).catch(() => undefined);
  }
}

// Calls `fn` (a function's source) with the object as `this`; returns its value (awaited).
export async function callOn(session, objectId, fn) {
  const { result, exceptionDetails } = await session.send("Runtime.callFunctionOn", {
    objectId,
    functionDeclaration: fn,
    awaitPromise: true,
    returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`page threw: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  return result.value;
}

export async function waitOn(session, objectId, fn, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await callOn(session, objectId, fn);
    if (last?.done) return last;
    await sleep(250);
  }
  throw new Error(`${what} within ${timeoutMs} ms; last: ${JSON.stringify(last)}`);
}

// The page's document client itself, not its class's prototype, which has the same methods and
// none of the state.
export const isDocumentClient =
  "(o) => o && typeof o.attachJournal === 'function' && typeof o.flush === 'function' && Object.hasOwn(o, 'docs')";
export const isSession = "(o) => o && typeof o.scanAndConnectAndWait === 'function' && typeof o.store === 'function'";
export const isUpdater = "(o) => o && typeof o.startUpdate === 'function' && typeof o.store === 'function'";
export const updaterState = `function () {
  const { state } = this.store.getState();
  return { stage: state.stage, experience: state.experience, error: state.error && state.error.message,
           log: state.logLines.slice(-6), manifest: state.manifest && state.manifest.firmwareVersion };
}`;

// One program with one emulated device and the fake cloud offering 1.4.0 build 57, signed
// with the test key.
export async function updateRun(emulatorKnobs, { imageSize = 64 * 1024 } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "qorvex-fw-e2e-"));
  const cloud = await startFirmwareCloud(join(dir, "cloud"));
  const image = makeImage(cloud.imagesDir, { version: "1.4.0", build: 57, size: imageSize });
  await cloud.offer({
    version: image.version,
    buildNumber: image.build,
    image: image.path.slice("/firmware/".length),
    sha256: image.sha256,
    signature: image.signature,
    size: image.expectedSize,
    securityVersion: 2,
  });
  // The cloud hears the heartbeat only of the maker's devices, whose ids begin with "QRV-".
  const device = await startDevice([
    "--device-id", "QRV-EMU-0001",
    "--protocol", "11", "--signing-key", image.publicKey, "--update-build", "57", "--reboot-ms", "1500",
    ...emulatorKnobs,
  ]);
  const display = await startDisplay();
  const home = join(dir, "home");
  completeSetup(home);
  const program = await startProgram({
    path: testKeyProgramPath,
    display: display.display,
    home,
    env: {
      QORVEX_TEST_SERIAL_PORTS: device.portsFile,
      QORVEX_CA_FILE: cloud.caFile,
      QORVEX_TEST_CLOUD_URL: `${cloud.url}/v1`,
    },
  });
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"));
  const page = await CdpSession.open(target);
  await page.send("Runtime.enable");
  await page.waitFor(pageLoaded, 20000);
  return {
    cloud,
    device,
    display,
    page,
    program,
    stop: () => stopAll({ page, program, device, cloud, display, folder: dir }),
  };
}

// Connects the emulated device as the user's search does; the connection starts the
// automatic silent check, after which the frame shows the firmware notice.
export async function connectAndCheck(run) {
  const session = await findPageObject(run.page, isSession);
  // The page's own automatic connection may be connecting at the same moment: the search then
  // answers false until that attempt is over, so it is asked again until the deadline.
  const deadline = Date.now() + PATIENCE_MS;
  while (!(await callOn(run.page, session, "function () { return this.scanAndConnectAndWait(); }"))) {
    if (Date.now() > deadline) throw new Error("the page did not connect the emulated device");
    await sleep(500);
  }
  await run.page.waitFor(`Boolean(document.querySelector(".firmware-notice"))`, 20000);
  const updater = await findPageObject(run.page, isUpdater);
  const state = await callOn(run.page, updater, updaterState);
  if (state.stage !== "updateAvailable" || state.manifest !== "1.4.0") {
    throw new Error(`the check did not offer 1.4.0: ${JSON.stringify(state)}`);
  }
  return updater;
}

export async function updateUntil(run, updater, experiences, timeoutMs = 120000) {
  // The program's own connection may run a silent check at the same moment, and the updater
  // ignores a start while another job runs: press "update" again until the update has begun.
  for (let attempt = 0; attempt < 20; attempt++) {
    await callOn(run.page, updater, "function () { this.startUpdate(); return true; }");
    await sleep(500);
    const state = await callOn(run.page, updater, updaterState);
    if (state.stage !== "updateAvailable" || state.experience !== "updateAvailable") break;
  }
  return waitOn(
    run.page,
    updater,
    `function () { const s = (${updaterState}).call(this); return { ...s, done: ${JSON.stringify(experiences)}.includes(s.experience) }; }`,
    `the update did not end in ${experiences.join(" or ")}`,
    timeoutMs,
  );
}
