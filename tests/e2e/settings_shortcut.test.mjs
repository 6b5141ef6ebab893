// The quick-note shortcut chosen on the settings page, in the real program: the choice moves
// the system-wide keys at once, without a restart. Keys are typed with xdotool, so they reach
// the program as the X server's key events, as a person's would.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, mainPageStarted, callNative, listTargets, recordEvents, waitForPage } from "./lib/cdp.mjs";
import { clickInPage, xdotool } from "./lib/desktop.mjs";
import { sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const mainUrl = "qorvex://localhost/index.html";
// Long enough for a grabbed key's press to reach the page and open the window.
const quietMs = 1500;

// A real click in the middle of the element that `expression` finds.
async function clickOn(page, expression) {
  await page.waitFor(`(${expression}) != null`);
  const box = await page.evaluate(`(() => { const r = (${expression}).getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
  await clickInPage(page, box.x, box.y);
}

async function openSettings(page) {
  await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes("Settings")).click()`);
}

async function chooseShortcut(page, label) {
  await openSettings(page);
  await clickOn(page, `document.querySelector('.h-select[aria-label="Quick note shortcut"]')`);
  await clickOn(page, `[...document.querySelectorAll("[role^=menuitem]")].find((item) => item.textContent.trim() === ${JSON.stringify(label)})`);
  await page.waitFor(`document.querySelector('.h-select[aria-label="Quick note shortcut"]').textContent.trim() === ${JSON.stringify(label)}`);
}

describe("the quick-note shortcut chosen in the settings", () => {
  const run = {};
  before(async () => {
    run.home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(run.home);
    run.screen = await startDisplay();
    run.program = await startProgram({ display: run.screen.display, home: run.home });
    run.page = await CdpSession.open(await waitForPage(run.program.debugPort, (t) => t.url === mainUrl));
    await run.page.waitFor(mainPageStarted);
    // The start sequence registers the stored shortcut once the identity is there.
    const deadline = Date.now() + 20000;
    while ((await callNative(run.page, "global_shortcut:is_registered", { shortcut: "Ctrl+Alt+N" })).payload !== true) {
      if (Date.now() > deadline) throw new Error("the start never registered Ctrl+Alt+N");
      await sleep(100);
    }
    await recordEvents(run.page, "shortcut://pressed");
  });
  after(() => stopAll({ page: run.page, program: run.program, display: run.screen, folder: run.home }));

  const press = (keys) => xdotool(run.screen.display, "key", keys);
  const pages = async () => (await listTargets(run.program.debugPort)).filter((t) => t.type === "page").length;
  const presses = () => run.page.evaluate(`window.__e2eEvents["shortcut://pressed"].map((e) => e.shortcut)`);

  it("releases the old keys and answers the new ones as soon as another is chosen", async () => {
    await chooseShortcut(run.page, "Ctrl+Shift+Space");
    await sleep(300);
    press("ctrl+alt+n");
    await sleep(quietMs);
    assert.deepEqual(await presses(), [], "the old keys still reach the program");
    assert.equal(await pages(), 1, "the old keys opened the quick-note window");
    // Released, they are the main window's own Ctrl+N again: its new-task editor goes away.
    press("Escape");

    press("ctrl+shift+space");
    await run.page.waitFor(`window.__e2eEvents["shortcut://pressed"].length === 1`);
    assert.deepEqual(await presses(), ["Ctrl+Shift+Space"]);
    const quick = await waitForPage(run.program.debugPort, (t) => t.url === mainUrl && t.id !== run.page.targetId);
    assert.ok(quick, "the new keys did not open the quick-note window");
  });

  it("lets the keys go when the shortcut is turned off", async () => {
    await chooseShortcut(run.page, "Off");
    await sleep(300);
    press("ctrl+shift+space");
    press("ctrl+alt+n");
    await sleep(quietMs);
    press("Escape");
    assert.deepEqual(await presses(), ["Ctrl+Shift+Space"], "keys still held after choosing off");
    assert.deepEqual(await callNative(run.page, "global_shortcut:is_registered", { shortcut: "Ctrl+Shift+Space" }), { ok: true, payload: false });
  });
});
