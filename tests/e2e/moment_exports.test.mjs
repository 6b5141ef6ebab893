// The moment report in the real program: the PDF is made without holding the window (its
// drawing, fonts and compression run in the export worker, which the program's page scheme
// must let load) and the save dialog is asked for with the finished file.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { watchExportWorker } from "./lib/exportWorkerWatch.mjs";
import { clickButton, heldCommand, holdCommand, openMainPage } from "./lib/cdp.mjs";
import { until } from "./lib/desktop.mjs";
import { sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

// Made on the page, the report held the window for seconds before its save dialog. How long a
// task takes is a figure a busy machine stretches as much as the work, so the test checks where
// the work ran: the export worker answers with the file.

describe("the moment report in the program", () => {
  let display;
  let program;
  let page;
  let work;

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qorvex-moments-"));
    const home = join(work, "home");
    completeSetup(home);
    display = await startDisplay();
    program = await startProgram({ display: display.display, home });
    page = await openMainPage(program);
  });

  after(() => stopAll({ page, program, display, folder: work }));

  it("builds the PDF in its export worker and asks where to save it", async () => {
    await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes("Statistics")).click()`);
    await page.waitFor(`document.querySelector(".stats-page") !== null`);
    await holdCommand(page, "dialog:save");
    await page.evaluate(`document.querySelector('.h-icon-btn[aria-label="Save report"]').click()`);
    await page.waitFor(`document.querySelector(".moments-dialog") !== null`);
    // The dialog's entrance animation (2.2 s) draws every frame; the watch starts after it.
    await sleep(3000);
    await page.evaluate(`(() => {
      window.__longTasks = [];
      new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longTasks.push(Math.round(e.duration)); }).observe({ type: "longtask" });
      return true;
    })()`);
    await page.evaluate(`(${watchExportWorker})()`);
    await clickButton(page, "PDF report", ".moments-footer");
    await until(() => heldCommand(page, "dialog:save"), "the save dialog", 60000);
    assert.equal(await page.evaluate("window.__workerFiles"), 1, "reports the export worker made");
    console.log(`  long window tasks while the report was made: ${JSON.stringify(await page.evaluate("window.__longTasks"))} ms`);
  });
});
