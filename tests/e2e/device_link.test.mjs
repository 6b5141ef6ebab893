// A device that goes away in the real program, seen on the device hub of the settings page.
// Unplugged, its port leaves the system's list and the next auto-connection tick (every 3 s)
// lets the link go. Hung up while its port is still listed, nothing tells the program until
// it talks to the device: an idle link is pinged once 25 s have passed without an answer,
// and the ping's failed write ends the link.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, mainPageStarted, waitForPage } from "./lib/cdp.mjs";
import { startDevice } from "./lib/device.mjs";
import { repoRoot, screenshot, sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { completeSetup } from "./lib/setup.mjs";

const artifacts = join(repoRoot, "tests/e2e/artifacts");
const mainUrl = "qorvex://localhost/index.html";
// One tick's wait, its port listing and the page's own work.
const unpluggedWithinMs = 4500;
// The ping waits for 25 s without an answer and for the next tick (3 s); its write fails at
// once.
const hungUpWithinMs = 25000 + 3000 + 2500;

const hubState = (page) =>
  page.evaluate(`document.querySelector(".device-hub .hub-state")?.className.replace("hub-state", "").trim() ?? null`);

async function openDeviceHub(page) {
  await page.waitFor(mainPageStarted);
  await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes("Settings")).click()`);
  const deviceTab = `[...document.querySelectorAll("[role=radio]")].find((b) => b.textContent.trim() === "Device")`;
  await page.waitFor(`${deviceTab} !== undefined`);
  await page.evaluate(`${deviceTab}.click()`);
  await page.waitFor(`document.querySelector(".device-hub .hub-state") !== null`);
}

// Polls the hub's connection state until `done` holds for it; gives the time taken (null
// when it never held) and every state seen on the way.
async function watchState(page, done, timeoutMs) {
  const started = Date.now();
  const seen = [];
  while (Date.now() - started < timeoutMs) {
    const state = await hubState(page);
    if (seen.at(-1) !== state) seen.push(state);
    if (done(state)) return { elapsed: Date.now() - started, seen };
    await sleep(100);
  }
  return { elapsed: null, seen };
}

// The program with the device connected and the hub on screen.
function withConnectedDevice(deviceArgs = []) {
  const run = {};
  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    run.home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(run.home);
    run.screen = await startDisplay();
    run.device = await startDevice(deviceArgs);
    run.program = await startProgram({ display: run.screen.display, home: run.home, env: run.device.env });
    run.page = await CdpSession.open(await waitForPage(run.program.debugPort, (t) => t.url === mainUrl));
    await openDeviceHub(run.page);
    const { elapsed, seen } = await watchState(run.page, (state) => state === "connected", 20000);
    assert.notEqual(elapsed, null, `never connected; states seen: ${seen.join(", ")}`);
  });
  after(() => stopAll({ page: run.page, program: run.program, device: run.device, display: run.screen, folder: run.home }));
  return run;
}

describe("an unplugged device", () => {
  const run = withConnectedDevice();

  it("is shown disconnected within one auto-connection tick, and stays so", async () => {
    // The emulator ends and takes its port out of the list; its files stay.
    await run.device.halt();
    const lost = await watchState(run.page, (state) => state !== "connected", unpluggedWithinMs);
    assert.notEqual(lost.elapsed, null, `still connected ${unpluggedWithinMs} ms after the device went away`);
    const settled = await watchState(run.page, (state) => state === "disconnected", 2000);
    assert.notEqual(settled.elapsed, null, `states seen: ${[...lost.seen, ...settled.seen].join(", ")}`);
    // No port to try: the next ticks leave it disconnected instead of failing to connect.
    await sleep(3500);
    assert.equal(await hubState(run.page), "disconnected");
    screenshot(run.screen.display, join(artifacts, "hub-unplugged.png"));
  });
});

describe("a device that hangs up while its port is still listed", () => {
  const run = withConnectedDevice();

  it("is let go by the idle ping", async () => {
    // SIGKILL: the pseudo-terminal closes, its listing stays as it was.
    run.device.kill();
    const lost = await watchState(run.page, (state) => state !== "connected", hungUpWithinMs);
    assert.notEqual(lost.elapsed, null, `still connected ${hungUpWithinMs} ms after the device hung up`);
  });
});
