// The task list's own file is read only once the window is up, since the moments journal
// holds its text: in the real program, a damaged task file beside a journal that reads is
// still kept under a backup key, the tasks come from the journal, and the next change
// replaces the damaged file with the list the page holds.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openMainPage } from "./lib/cdp.mjs";
import { until } from "./lib/desktop.mjs";
import { callOn, findPageObject } from "./lib/firmware.mjs";
import { startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const tasksKey = "qorvex.native.tasks.v1";
const journalKey = "qorvex.native.moments.history.v1";
const isTaskStore = "(o) => o && typeof o.completeFromRow === 'function' && typeof o.getState === 'function'";

describe("a damaged task file beside a journal that reads", () => {
  let display;
  let program;
  let page;
  let work;
  let store;
  const damaged = '[{"id":"t1","title":"Rea';

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qorvex-later-"));
    const home = join(work, "home");
    completeSetup(home);
    store = storeFolder(home);
    const now = Date.now();
    const tasks = [{ id: "t1", title: "Read", status: "open", isCompleted: false, createdAt: now, updatedAt: now, sortOrder: 0 }];
    const journal = {
      schemaVersion: 1,
      revision: 3,
      startedAt: now - 86_400_000,
      sources: { [tasksKey]: JSON.stringify(tasks) },
      focus: [],
      taskEvents: [],
      habitDays: [],
      milestones: {},
      appliedFocusSessions: [],
    };
    writeFileSync(join(store, `${journalKey}.json`), JSON.stringify(journal));
    writeFileSync(join(store, `${tasksKey}.json`), damaged);
    display = await startDisplay();
    program = await startProgram({ display: display.display, home });
    page = await openMainPage(program);
  });

  after(() => stopAll({ page, program, display, folder: work }));

  const backups = () => readdirSync(store).filter((name) => name.startsWith(`${tasksKey}.backup.`));

  it("shows the journal's tasks and keeps the damaged file under a backup key once it is read", async () => {
    const tasks = await findPageObject(page, isTaskStore);
    assert.deepEqual(await callOn(page, tasks, "function () { return this.getState().tasks.map((t) => t.title); }"), ["Read"]);
    await until(() => backups().length === 1, "the damaged task file kept under a backup key");
    assert.equal(readFileSync(join(store, backups()[0]), "utf8"), damaged);
  });

  it("replaces the damaged file with the page's list at the next change", async () => {
    const tasks = await findPageObject(page, isTaskStore);
    await callOn(page, tasks, "function () { this.addTask({ title: 'Write', durationMinutes: 25, priority: 'normal' }); }");
    const onDisk = () => readFileSync(join(store, `${tasksKey}.json`), "utf8");
    await until(() => onDisk() !== damaged, "the task file written");
    assert.deepEqual(
      JSON.parse(onDisk())
        .map((task) => task.title)
        .sort(),
      ["Read", "Write"],
    );
    assert.equal(readFileSync(join(store, backups()[0]), "utf8"), damaged);
  });
});
