// A file dialog in the real program does not hold it: while a save dialog waits for the
// person, the device's lines and the page's calls still go through; the person's choice
// then answers the page's call. A quit while the dialog is open ends the program as usual.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { callNative, openMainPage } from "./lib/cdp.mjs";
import { until, xdotool } from "./lib/desktop.mjs";
import { startDevice } from "./lib/device.mjs";
import { sleep, startDisplay, startProgram, waitForVisibleWindow } from "./lib/program.mjs";
import { completeSetup } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const TITLE = "Save the test report";
// A held program never answers at all; far above what a busy machine takes for a round trip.
const ANSWER_BOUND_MS = 10000;

// `promise`, or a failure naming `what` once `ms` have passed without it.
function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The page calls `command` as the front end does but the test does not wait: its answer lands
// in `window.__e2eAnswers[key]` as {ok, payload}.
function askFromPage(page, key, command, args) {
  return page.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => {
    window.__e2eAnswers = window.__e2eAnswers || {};
    const id = Math.floor(Math.random() * 1e9);
    native.reply.connect((rid, ok, payload) => {
      if (rid !== id) return;
      let value = payload;
      try { value = payload === "" ? null : JSON.parse(payload); } catch { /* an error text */ }
      window.__e2eAnswers[${JSON.stringify(key)}] = { ok, payload: value };
    });
    native.invoke(id, ${JSON.stringify(command)}, ${JSON.stringify(JSON.stringify(args))});
    return true;
  })`);
}

const answerOf = (page, key) => page.evaluate(`(window.__e2eAnswers || {})[${JSON.stringify(key)}] ?? null`);

// The program with the emulated device connected by the page's own auto-connection.
async function startWithDevice(run) {
  run.work = mkdtempSync(join(tmpdir(), "qorvex-dialogs-"));
  const home = join(run.work, "home");
  completeSetup(home);
  run.display = await startDisplay();
  run.device = await startDevice();
  run.program = await startProgram({ display: run.display.display, home, env: run.device.env });
  run.page = await openMainPage(run.program);
  await until(async () => (await callNative(run.page, "serial_status")).payload?.connected, "the device connection", 30000);
}

async function openSaveDialog(run) {
  const args = { defaultPath: join(run.work, "report.pdf"), title: TITLE, filters: [{ name: "PDF", extensions: ["pdf"] }] };
  await within(askFromPage(run.page, "save", "dialog:save", args), ANSWER_BOUND_MS, "asking for the dialog");
  return waitForVisibleWindow(run.display.display, TITLE);
}

describe("a save dialog open in the program", () => {
  const run = {};
  before(() => startWithDevice(run));
  after(() => stopAll({ page: run.page, program: run.program, device: run.device, display: run.display, folder: run.work }));

  it("lets the device's lines and the page's calls through, then answers with the person's choice", async () => {
    const dialog = await openSaveDialog(run);
    assert.equal(await within(answerOf(run.page, "save"), ANSWER_BOUND_MS, "the page"), null, "no answer before a choice");

    // A line to the device and its reply, over the program's serial worker and back to the page.
    const ping = await within(
      callNative(run.page, "serial_request", {
        args: { command: "QORVEX:PING", prefixes: ["QORVEX:PONG:"], timeoutMs: 3000, preserveInput: false },
      }),
      ANSWER_BOUND_MS,
      "a device request while the dialog is open",
    );
    assert.equal(ping.ok, true, JSON.stringify(ping));
    assert.match(ping.payload, /^QORVEX:PONG:/);
    assert.ok(run.device.lines().includes("QORVEX:PING"), "the device got the line");
    // A call the program answers itself on its main thread.
    const version = await within(callNative(run.page, "app:version"), ANSWER_BOUND_MS, "a page call while the dialog is open");
    assert.equal(version.ok, true);
    // A second dialog is refused while this one is open; the first keeps its answer.
    const second = await within(callNative(run.page, "dialog:open", {}), ANSWER_BOUND_MS, "a second dialog");
    assert.deepEqual(second, { ok: false, payload: "a file dialog is already open" });

    // The person types a name and presses Enter.
    const chosen = join(run.work, "chosen.pdf");
    xdotool(run.display.display, "windowfocus", "--sync", dialog);
    xdotool(run.display.display, "key", "--clearmodifiers", "ctrl+a");
    xdotool(run.display.display, "type", "--delay", "10", chosen);
    xdotool(run.display.display, "key", "Return");
    const answer = await until(() => within(answerOf(run.page, "save"), ANSWER_BOUND_MS, "the page"), "the dialog's answer", 10000);
    assert.deepEqual(answer, { ok: true, payload: chosen });
    // The choice is the file the program may now write.
    const saved = await within(callNative(run.page, "file_save", { path: chosen, data: "UERG" }), ANSWER_BOUND_MS, "file_save");
    assert.equal(saved.ok, true, JSON.stringify(saved));
  });
});

describe("a quit while a save dialog is open", () => {
  const run = {};
  before(() => startWithDevice(run));
  after(() => stopAll({ page: run.page, program: run.program, device: run.device, display: run.display, folder: run.work }));

  it("ends the program at the page's app_quit, not by the watchdog", async () => {
    await openSaveDialog(run);
    await sleep(500);
    const asked = Date.now();
    callNative(run.page, "app_request_quit").catch(() => undefined);
    const { code, signal } = await run.program.exitedWithin(8000, "the program asked to quit with a dialog open");
    const took = Date.now() - asked;
    assert.equal(signal, null, run.program.output().slice(-2000));
    assert.equal(code, 0);
    // The watchdog ends the process 2.5 s after the request; earlier means the page's app_quit
    // ended the loop with the dialog still open.
    assert.ok(took < 2500, `the process ended ${took} ms after the quit request`);
  });
});
