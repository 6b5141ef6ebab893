// The real program's window life: close to the tray or quit, the quit flow and its
// watchdog, the quick-note window, global shortcuts.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { CdpSession, callNative, recordEvents, reportTraffic, waitForPage, pageLoaded, mainPageWired } from "./lib/cdp.mjs";
import {
  closeByWindowManager, sleep, startDisplay, startProgram, visibleWindows, waitForVisibleWindow,
} from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { startTrayHost } from "./lib/desktop.mjs";

// Closes the main window through the window manager, as its close button would.
let wmDisplay;
function closeWindow() {
  closeByWindowManager(wmDisplay, "Qorvex");
  return Promise.resolve();
}

async function openMain(display) {
  const program = await startProgram({ display });
  const target = await waitForPage(program.debugPort, (t) => t.url === "qorvex://localhost/index.html");
  const page = await CdpSession.open(target);
  await page.waitFor(pageLoaded);
  const id = await waitForVisibleWindow(display, "Qorvex");
  await page.waitFor(mainPageWired);
  return { program, page, id };
}

describe("closing the main window", () => {
  let display;
  let trayHost;
  before(async () => {
    display = await startDisplay({ windowManager: true });
    wmDisplay = display.display;
    // Hiding to the tray needs a tray to come back from.
    trayHost = await startTrayHost(display.display);
  });
  after(async () => {
    await trayHost?.stop();
    display?.stop();
  });

  it("hides to the tray when keep-in-tray is on, telling the page once", async () => {
    const { program, page } = await openMain(display.display);
    try {
      await recordEvents(page, "app://hidden-to-tray");
      assert.deepEqual(await callNative(page, "app_set_close_behavior", { keepInTray: true }), { ok: true, payload: null });
      await closeWindow();
      await sleep(800);
      assert.deepEqual(visibleWindows(display.display, "Qorvex"), []);
      assert.equal(program.proc.exitCode, null, "still running in the tray");
      await callNative(page, "app_show_main");
      await waitForVisibleWindow(display.display, "Qorvex");
      await closeWindow();
      await sleep(800);
      assert.deepEqual(await page.evaluate(`window.__e2eEvents["app://hidden-to-tray"]`), [null]);
      const log = readFileSync(join(program.home, ".config/uz.qorvex.companion/Diagnostics/qorvex.log"), "utf8");
      assert.equal(log.match(/main window closed \(keep in tray: true\)/g)?.length, 2);
    } finally {
      page.close();
      await program.stop();
    }
  });

  it("quits when keep-in-tray is off: the page gets the request, saves, calls app_quit, and the process ends before the watchdog", async () => {
    const { program, page } = await openMain(display.display);
    try {
      const seen = await reportTraffic(page, { events: ["app://quit-requested"], commands: ["app_quit"] });
      closeWindow();
      const { code } = await program.exitedWithin(8000, "the program asked to quit");
      const ended = Date.now();
      assert.equal(code, 0);
      const log = readFileSync(join(program.home, ".config/uz.qorvex.companion/Diagnostics/qorvex.log"), "utf8");
      assert.deepEqual(seen.map((s) => s.what), ["app://quit-requested", "app_quit"], log);
      // The watchdog ends the process 2.5 s after the request at the earliest: an end well
      // before that came from the page's app_quit.
      const sinceRequest = ended - seen[0].at;
      assert.ok(sinceRequest < 2000, `the process ended ${sinceRequest} ms after the page got the request: the watchdog's doing`);
      assert.match(log, /main window closed \(keep in tray: false\)/);
      assert.equal(log.match(/quit requested/g)?.length, 1);
      assert.match(log, /Z webview app\.quit$/m, "the page's quit handling ran");
    } finally {
      page.close();
      await program.stop();
    }
  });

  it("a page that never answers the request is ended by the watchdog after 2.5 s, with code 0", async () => {
    const { program, page } = await openMain(display.display);
    try {
      // The page's app_quit never reaches the program.
      await page.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => {
        const invoke = native.invoke;
        native.invoke = function (id, name) { if (name !== "app_quit") return invoke.apply(native, arguments); };
        return true;
      })`);
      const seen = await reportTraffic(page, { events: ["app://quit-requested"] });
      await callNative(page, "app_request_quit");
      const { code } = await program.exitedWithin(8000, "the program asked to quit");
      assert.deepEqual(seen.map((s) => s.what), ["app://quit-requested"]);
      const sinceRequest = Date.now() - seen[0].at;
      assert.equal(code, 0);
      assert.ok(sinceRequest >= 2300, `ended ${sinceRequest} ms after the request, before the watchdog was due`);
    } finally {
      page.close();
      await program.stop();
    }
  });

  it("the page's own close button takes the same road", async () => {
    const { program, page } = await openMain(display.display);
    try {
      await callNative(page, "app_set_close_behavior", { keepInTray: true });
      await callNative(page, "window:close");
      await sleep(800);
      assert.deepEqual(visibleWindows(display.display, "Qorvex"), []);
      assert.equal(program.proc.exitCode, null);
    } finally {
      page.close();
      await program.stop();
    }
  });

  it("app_quit ends the process with code 0", { timeout: 30000 }, async () => {
    const { program, page } = await openMain(display.display);
    try {
      // A call the program never answers, as when it crashes under a test.
      const unanswered = page.evaluate("new Promise(() => {})").then(() => "answered", (e) => e.message);
      callNative(page, "app_quit").catch(() => {});
      const { code } = await program.exitedWithin(2000, "the program told to quit");
      assert.equal(code, 0);
      // Such a call fails once the program is gone, and so does a later one: the test ends
      // with an error instead of waiting for ever.
      assert.match(await unanswered, /DevTools socket closed/);
      await assert.rejects(page.evaluate("1"), /DevTools socket closed/);
    } finally {
      page.close();
      await program.stop();
    }
  });
});

describe("quick note and global shortcuts", () => {
  let display;
  let program;
  let page;
  before(async () => {
    display = await startDisplay();
    ({ program, page } = await openMain(display.display));
  });
  after(() => stopAll({ page, program, display }));

  it("creates the quick-note page once and only shows it again later", async () => {
    assert.deepEqual(await callNative(page, "quick_note_open"), { ok: true, payload: null });
    const target = await waitForPage(program.debugPort, (t) => t.url === "qorvex://localhost/index.html" && t.id !== page.targetId);
    const quick = await CdpSession.open(target);
    await quick.waitFor(pageLoaded);
    assert.equal(await quick.evaluate(`window.__QORVEX_NATIVE__.label`), "quicknote");
    // Only the main window asks for the main window's start code while its page is read.
    const asksForMainWindow = `[...document.querySelectorAll("link")].some((l) => /\\/assets\\/mainWindow-/.test(l.href))`;
    assert.equal(await page.evaluate(asksForMainWindow), true);
    assert.equal(await quick.evaluate(asksForMainWindow), false);
    await recordEvents(quick, "quicknote://opened");
    assert.deepEqual(await callNative(page, "quick_note_open"), { ok: true, payload: null });
    // The first opening's own event may still be on its way when the recorder starts.
    await quick.waitFor(`window.__e2eEvents["quicknote://opened"].length >= 1`);
    const pages = (await (await fetch(`http://127.0.0.1:${program.debugPort}/json/list`)).json()).filter((t) => t.type === "page");
    assert.equal(pages.length, 2);
    quick.close();
  });

  it("window_set_material reports that this system has no window material", async () => {
    assert.deepEqual(await callNative(page, "window_set_material", { enabled: true }), { ok: true, payload: false });
  });

  // The page holds the quick-note combination (Ctrl+Alt+N) from its start; this takes another.
  it("delivers a registered shortcut's presses to the page that registered it", async () => {
    await recordEvents(page, "shortcut://pressed");
    assert.deepEqual(await callNative(page, "global_shortcut:register", { shortcut: "Alt+Shift+N" }), { ok: true, payload: null });
    execFileSync("xdotool", ["key", "alt+shift+n"], { env: { ...process.env, DISPLAY: display.display } });
    await page.waitFor(`window.__e2eEvents["shortcut://pressed"].length === 1`);
    assert.deepEqual(await page.evaluate(`window.__e2eEvents["shortcut://pressed"][0]`), { shortcut: "Alt+Shift+N", state: "Pressed" });
    assert.deepEqual(await callNative(page, "global_shortcut:unregister", { shortcut: "Alt+Shift+N" }), { ok: true, payload: null });
  });
});
