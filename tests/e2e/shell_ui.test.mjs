// The shell's pages in the real program: a fresh profile opens on the setup, whose display
// test reaches the device, and a second start with "--quick-note" shows the quick-note window,
// whose note reaches the device, as does the main window's own quick note.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, clickButton as click, typeInto, waitForPage, pageLoaded } from "./lib/cdp.mjs";
import { sleep, startDisplay, startProgram, visibleWindows, waitForVisibleWindow, windowGeometry } from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { startDevice } from "./lib/device.mjs";
import { completeSetup } from "./lib/setup.mjs";
import { until } from "./lib/desktop.mjs";
import { PATIENCE_MS } from "./lib/patience.mjs";

const mainUrl = "qorvex://localhost/index.html";

async function openMain(display, options = {}) {
  const program = await startProgram({ display, ...options });
  const target = await waitForPage(program.debugPort, (t) => t.url === mainUrl);
  const page = await CdpSession.open(target);
  await page.waitFor(pageLoaded);
  await waitForVisibleWindow(display, "Qorvex");
  return { program, page, target };
}

// The notes the device was asked to show, decoded from their "QORVEX:NOTE_SHOW:" lines.
const shownNotes = (device) =>
  device
    .lines()
    .filter((line) => line.startsWith("QORVEX:NOTE_SHOW:"))
    .map((line) => JSON.parse(Buffer.from(line.slice("QORVEX:NOTE_SHOW:".length), "base64url").toString("utf8")));

const currentStep = (page) => page.evaluate(`document.querySelector(".onb-step.current")?.textContent ?? null`);

describe("the first start", () => {
  let screen;
  let device;
  let run;
  before(async () => {
    screen = await startDisplay();
    device = await startDevice();
    run = await openMain(screen.display, { env: device.env });
  });
  after(() => stopAll({ page: run?.page, program: run?.program, device, display: screen }));

  it("opens on the setup's welcome step", async () => {
    await run.page.waitFor(`document.querySelector(".app.onboarding .onb-card") !== null`);
    assert.match(await currentStep(run.page), /Xush kelibsiz|Welcome|Приветствие/);
    assert.equal(await run.page.evaluate(`document.querySelector(".onb-card canvas")?.width`), 640);
  });

  it("walks to the display test, finds the emulated device and sends it the test lines", async () => {
    const { page } = run;
    await page.evaluate(`document.querySelector(".onb-nav .h-btn.prominent").click()`);
    await page.waitFor(`document.querySelector(".onb-input") !== null`);
    await typeInto(page, ".onb-input", "Dilnoza Karimova");
    await page.waitFor(`!document.querySelector(".onb-nav .h-btn.prominent").disabled`);
    await page.evaluate(`document.querySelector(".onb-nav .h-btn.prominent").click()`);
    await page.waitFor(`document.querySelector(".onb-languages") !== null`);
    await click(page, "English", ".onb-languages");
    await page.evaluate(`document.querySelector(".onb-nav .h-btn.prominent").click()`);
    await page.waitFor(`document.querySelector(".onb-device") !== null`);
    // The device steps start the auto-connection; the retry button confirms the device.
    await page.waitFor(`document.querySelector(".onb-pill.on") !== null`);
    await click(page, "Try again", ".onb-actions");
    await page.waitFor(`!document.querySelector(".onb-nav .h-btn.prominent").disabled`);
    await page.evaluate(`document.querySelector(".onb-nav .h-btn.prominent").click()`);
    await page.waitFor(`document.querySelector(".onb-tests") !== null`);
    for (const name of ["Idle", "Writing", "Celebrate", "Done", "Water", "Book"]) {
      await click(page, name, ".onb-tests");
      await page.waitFor(`document.querySelector(".h-notice.success") !== null`);
    }
    const expected = [
      "QORVEX:PREVIEW:IDLE",
      "QORVEX:PREVIEW:WRITE",
      "QORVEX:PREVIEW:MILESTONE:3",
      "QORVEX:PREVIEW:DONE",
      "QORVEX:PREVIEW:DRINK_WATER",
      "QORVEX:PREVIEW:READ_BOOKS",
    ];
    await until(() => expected.every((line) => device.lines().includes(line)), "the test lines on the device", 10000);
    assert.deepEqual(device.lines().filter((line) => line.startsWith("QORVEX:PREVIEW:")), expected);
  });
});

describe("a second start with --quick-note", () => {
  let screen;
  let home;
  let first;
  before(async () => {
    screen = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    first = await openMain(screen.display, { home });
  });
  after(() => stopAll({ page: first?.page, program: first?.program, display: screen, folder: home }));

  it("shows the quick-note window with its editor, and the second process ends", async () => {
    const second = await startProgram({ display: screen.display, home, args: ["--quick-note"] });
    try {
      await second.exitedWithin(PATIENCE_MS, "the second start");
      const target = await waitForPage(first.program.debugPort, (t) => t.url === mainUrl && t.id !== first.target.id);
      const quick = await CdpSession.open(target);
      try {
        await quick.waitFor(`document.querySelector(".qn-window .quick-editor textarea") !== null`);
        assert.equal(await quick.evaluate(`document.documentElement.classList.contains("quick-note-window")`), true);
        // The main window answered: the page has its sync and shows itself.
        await until(() => visibleWindows(screen.display, "Qorvex").length === 2, "two visible windows");
        // The window is as tall as its content: the device preview makes it taller, and
        // hiding the preview shrinks it back.
        const quickHeight = () =>
          visibleWindows(screen.display, "Qorvex")
            .map((id) => windowGeometry(screen.display, id))
            .find((geometry) => geometry.width === 520)?.height;
        const contentHeight = () => quick.evaluate(`Math.ceil(document.querySelector(".qn-window").getBoundingClientRect().height)`);
        const fitsContent = async (what) => {
          const wanted = Math.min(760, Math.max(300, await contentHeight()));
          await until(() => quickHeight() === wanted, what);
          return wanted;
        };
        const plain = await fitsContent("the window as tall as its editor");
        await quick.evaluate(`document.querySelector(".quick-styles button[aria-pressed]").click()`);
        await quick.waitFor(`document.querySelector(".qn-window .note-device") !== null`);
        assert.ok((await fitsContent("the window taller by the preview")) > plain);
        await quick.evaluate(`document.querySelector(".quick-styles button[aria-pressed]").click()`);
        assert.equal(await fitsContent("the window back to its height"), plain);
      } finally {
        quick.close();
      }
    } finally {
      await second.stop();
    }
  });
});

describe("a note from the quick-note window", () => {
  let screen;
  let home;
  let device;
  let first;
  before(async () => {
    screen = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(home);
    // A device whose firmware speaks the notes protocol.
    device = await startDevice(["--protocol", "11"]);
    first = await openMain(screen.display, { home, env: device.env });
  });
  after(() => stopAll({ page: first?.page, program: first?.program, device, display: screen, folder: home }));

  it("is shown on the emulated device, and the window closes", async () => {
    // The program connects by itself once the setup is done. A note send is refused while the
    // connection's note restore runs, so the test waits for the link to settle first.
    await until(() => device.lines().some((line) => line.startsWith("QORVEX:SLEEP_SCHEDULE:")), "the connection's first lines", 20000);
    await sleep(5000);
    const second = await startProgram({ display: screen.display, home, args: ["--quick-note"], env: device.env });
    try {
      await second.exitedWithin(PATIENCE_MS, "the second start");
      const target = await waitForPage(first.program.debugPort, (t) => t.url === mainUrl && t.id !== first.target.id);
      const quick = await CdpSession.open(target);
      try {
        await quick.waitFor(`document.querySelector(".qn-window .quick-editor textarea") !== null`);
        await quick.evaluate(`document.querySelector(".qn-window .quick-editor textarea").focus()`);
        await quick.send("Input.insertText", { text: "Buy milk" });
        await click(quick, "Send to display", ".qn-window");
        await until(() => shownNotes(device).length > 0, "the note shown on the device").catch((error) => {
          throw new Error(`${error.message}; the device heard: ${device.lines().slice(-12).join(" | ")}`);
        });
        assert.deepEqual(
          shownNotes(device).map((note) => note.text),
          ["Buy milk"],
        );
        // Sent is done: the window hides, and the main window's answer does not bring it back.
        await until(() => visibleWindows(screen.display, "Qorvex").length === 1, "the quick-note window hidden");
        await sleep(2500);
        assert.equal(visibleWindows(screen.display, "Qorvex").length, 1);
      } finally {
        quick.close();
      }
    } finally {
      await second.stop();
    }
  });

  it("typed in the main window's own quick note (Ctrl+L), is shown on the emulated device", async () => {
    const { page } = first;
    for (const type of ["rawKeyDown", "keyUp"]) {
      await page.send("Input.dispatchKeyEvent", { type, key: "l", code: "KeyL", windowsVirtualKeyCode: 76, modifiers: 2 });
    }
    await page.waitFor(`document.querySelector(".h-dialog .quick-note textarea") !== null`);
    await page.evaluate(`document.querySelector(".h-dialog .quick-note textarea").focus()`);
    await page.send("Input.insertText", { text: "Call Ann at 5" });
    await click(page, "Send to display", ".h-dialog");
    await until(() => shownNotes(device).at(-1)?.text === "Call Ann at 5", "the second note shown on the device").catch((error) => {
      throw new Error(`${error.message}; the device heard: ${device.lines().slice(-6).join(" | ")}`);
    });
    await page.waitFor(`document.querySelector(".h-dialog .quick-note") === null`);
  });
});
