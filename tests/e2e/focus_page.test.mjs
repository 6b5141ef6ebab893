// The focus page of the real program with the emulated device connected: a session started,
// paused, resumed and finished from the page reaches the device line by line.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openMainPage } from "./lib/cdp.mjs";
import { until } from "./lib/desktop.mjs";
import { emulatorPath, startDevice } from "./lib/device.mjs";
import { repoRoot, screenshot, sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { completeSetup } from "./lib/setup.mjs";

const artifacts = join(repoRoot, "tests/e2e/artifacts");

const clickButton = (page, text) =>
  page.evaluate(`(() => {
    const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)});
    if (!button || button.disabled) return false;
    button.click();
    return true;
  })()`);

describe("the focus page with the device connected", { skip: !existsSync(emulatorPath) && "the device emulator is not built" }, () => {
  let display;
  let program;
  let device;
  let page;
  let work;
  let home;
  const lines = () => device.lines();
  const focusLines = () => lines().filter((line) => /^QORVEX:(FOCUS|POMO)_/.test(line));
  const ticks = () =>
    focusLines()
      .filter((line) => line.startsWith("QORVEX:FOCUS_TICK:"))
      .map((line) => {
        const match = line.match(/^QORVEX:FOCUS_TICK:(\d+):(\d+)$/);
        assert.ok(match, `a tick line of the wrong form: ${line}`);
        return { seconds: Number(match[1]), percent: Number(match[2]) };
      });

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    work = mkdtempSync(join(tmpdir(), "qorvex-focus-"));
    home = join(work, "home");
    completeSetup(home);
    device = await startDevice();
    display = await startDisplay();
    program = await startProgram({ display: display.display, home, env: device.env });
    page = await openMainPage(program);
  });

  after(() => stopAll({ page, program, device, display, folder: work }));

  it("connects to the device on its own once setup is complete", async () => {
    await page.waitFor(`document.body.textContent.includes("Connected")`);
    assert.ok(lines().length > 0, "the device received nothing");
    await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes("Focus")).click()`);
    await page.waitFor(`document.querySelector(".focus-ring") !== null`);
    assert.equal(await page.evaluate(`document.querySelector(".focus-ring").getAttribute("aria-label")`), "25:00 · Ready to start");
  });

  it("starts a session with the start line, then ticks once a second", async () => {
    assert.equal(await clickButton(page, "Start"), true);
    await until(() => focusLines().length > 0, "the start line");
    assert.equal(focusLines()[0], "QORVEX:FOCUS_START:1500:1500:0:Erkin fokus::0:0");
    await until(() => ticks().length >= 3, "three tick lines", 10000);
    const seen = ticks();
    // Whole seconds left, counting down one a line (a late timer may skip one), at 0 % done.
    assert.ok(seen[0].seconds === 1499 || seen[0].seconds === 1498, `first tick ${seen[0].seconds}`);
    for (let i = 1; i < seen.length; i += 1) {
      const step = seen[i - 1].seconds - seen[i].seconds;
      assert.ok(step === 1 || step === 2, `ticks ${seen[i - 1].seconds} then ${seen[i].seconds}`);
    }
    assert.ok(seen.every((tick) => tick.percent === 0));
    assert.match(await page.evaluate(`document.querySelector(".focus-ring").getAttribute("aria-label")`), /^24:5\d · In progress$/);
    screenshot(display.display, join(artifacts, "focus-running.png"));
  });

  it("pauses: the pause line, and no tick while paused", async () => {
    assert.equal(await clickButton(page, "Pause"), true);
    await until(() => focusLines().at(-1) === "QORVEX:FOCUS_PAUSE:manual", "the pause line");
    const count = focusLines().length;
    await sleep(2500);
    assert.equal(focusLines().length, count);
    assert.match(await page.evaluate(`document.querySelector(".focus-ring").getAttribute("aria-label")`), / · Paused$/);
  });

  it("resumes where it paused, and ticks again", async () => {
    const lastTick = ticks().at(-1).seconds;
    assert.equal(await clickButton(page, "Resume"), true);
    await until(() => focusLines().some((line) => line.startsWith("QORVEX:FOCUS_RESUME:")), "the resume line");
    const resume = focusLines().find((line) => line.startsWith("QORVEX:FOCUS_RESUME:"));
    const match = resume.match(/^QORVEX:FOCUS_RESUME:(\d+):0$/);
    assert.ok(match, resume);
    assert.ok(lastTick - Number(match[1]) <= 1 && lastTick - Number(match[1]) >= 0, `paused at ${lastTick}, resumed at ${match[1]}`);
    // The resume line floors the time left and a tick rounds it up, so the first tick may
    // repeat the resumed second; the one after it is lower.
    const before = ticks().length;
    await until(() => ticks().length > before + 1, "two ticks after resuming", 6000);
    const after = ticks().slice(before);
    assert.ok(after[0].seconds <= Number(match[1]), `resumed at ${match[1]}, then ticked ${after[0].seconds}`);
    assert.ok(after[1].seconds < after[0].seconds);
  });

  it("finishes after confirmation with the done and rhythm lines", async () => {
    assert.equal(await clickButton(page, "Finish"), true);
    await page.waitFor(`document.querySelector(".h-dialog") !== null`);
    const confirmed = await page.evaluate(`(() => {
      const button = [...document.querySelectorAll(".h-dialog button")].find((b) => b.textContent.trim() === "Finish");
      button?.click();
      return Boolean(button);
    })()`);
    assert.equal(confirmed, true);
    await until(() => focusLines().some((line) => line.startsWith("QORVEX:POMO_FINISH:")), "the finish lines");
    const tail = focusLines().slice(-2);
    assert.match(tail[0], /^QORVEX:FOCUS_DONE::\d+:0:0$/);
    assert.equal(tail[1], "QORVEX:POMO_FINISH:1");
    await page.waitFor(`document.querySelector(".focus-completion") !== null`);
    screenshot(display.display, join(artifacts, "focus-complete.png"));
  });
});
