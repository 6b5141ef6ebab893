// A moments journal that was cut short on disk, in the real program: the program starts and
// is used (a focus session finished and one cancelled, a task saved and removed) and the
// journal's file stays byte for byte as it was, while the statistics page says its figures
// are unavailable instead of showing figures rebuilt from scratch.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openMainPage } from "./lib/cdp.mjs";
import { callOn, findPageObject, isDocumentClient } from "./lib/firmware.mjs";
import { sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const journalKey = "qorvex.native.moments.history.v1";
const isFocusTimer = "(o) => o && typeof o.completeNow === 'function' && typeof o.dismissCompletion === 'function'";

describe("a moments journal cut short on disk", () => {
  let display;
  let program;
  let page;
  let work;
  let store;
  let damaged;

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qorvex-journal-"));
    const home = join(work, "home");
    completeSetup(home);
    store = storeFolder(home);
    const started = Date.now() - 30 * 86_400_000;
    const journal = JSON.stringify({
      schemaVersion: 1,
      revision: 42,
      startedAt: started,
      sources: {},
      focus: [],
      taskEvents: [{ id: `t1-complete-${started / 1000}`, taskID: "t1", date: started, kind: "complete", baseline: false }],
      habitDays: [],
      milestones: {},
      appliedFocusSessions: [],
    });
    damaged = Buffer.from(journal.slice(0, Math.floor(journal.length / 2)));
    writeFileSync(join(store, `${journalKey}.json`), damaged);
    display = await startDisplay();
    program = await startProgram({ display: display.display, home });
    page = await openMainPage(program);
  });

  after(() => stopAll({ page, program, display, folder: work }));

  const journalOnDisk = () => readFileSync(join(store, `${journalKey}.json`));

  it("is the same file after the start", async () => {
    await sleep(2500);
    assert.deepEqual(journalOnDisk(), damaged);
    assert.deepEqual(readdirSync(store).filter((name) => name.startsWith(journalKey)), [`${journalKey}.json`]);
  });

  it("is the same file after a day of use", async () => {
    const timer = await findPageObject(page, isFocusTimer);
    await callOn(page, timer, "function () { this.start(null); }");
    await sleep(1200);
    await callOn(page, timer, "function () { this.completeNow(); this.dismissCompletion(); this.start(null); }");
    await sleep(1200);
    await callOn(page, timer, "function () { this.cancel(); }");
    const client = await findPageObject(page, isDocumentClient);
    const task = { id: "e2e-task", title: "Write", isCompleted: true, completedAt: Date.now(), createdAt: Date.now(), updatedAt: Date.now() };
    await callOn(page, client, `function () { this.save("qorvex.native.tasks.v1", [${JSON.stringify(task)}]); return this.flush(); }`);
    await callOn(page, client, `function () { this.remove("qorvex.native.focus.active.v1"); return this.flush(); }`);
    await sleep(500);
    assert.deepEqual(journalOnDisk(), damaged);
  });

  it("leaves the statistics page saying its figures are unavailable", async () => {
    await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes("Statistics")).click()`);
    await page.waitFor(`document.querySelector(".stats-ring") !== null`);
    // A session was finished today: figures rebuilt from scratch would count it.
    const ring = await page.evaluate(`document.querySelector(".stats-ring-text strong").textContent`);
    assert.equal(ring, "\u2013");
    assert.match(await page.evaluate(`document.body.textContent`), /Focus sessions: \u2013/);
    assert.deepEqual(journalOnDisk(), damaged);
  });
});
