// A task change and a kill -9 between the two writes of its save. The start reads the task
// list from the moments journal, so the change must be in the journal before the task file
// gets it. The test holds both writes in the page and lets the task file's write through
// first whenever the page sends it first; otherwise it lets the journal's land and kills the
// program once the task file's write is made. After the restart the change must be there,
// and the next change must write it into the task file, not an older list.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openMainPage } from "./lib/cdp.mjs";
import { until } from "./lib/desktop.mjs";
import { callOn, findPageObject, isDocumentClient } from "./lib/firmware.mjs";
import { sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const tasksKey = "qorvex.native.tasks.v1";
const journalKey = "qorvex.native.moments.history.v1";
const isTaskStore = "(o) => o && typeof o.completeFromRow === 'function' && typeof o.getState === 'function'";
// A long list makes a long journal, and so a slow journal write.
const taskCount = 10_000;

function taskList() {
  const now = Date.now();
  return Array.from({ length: taskCount }, (_, i) => ({
    id: `task-${i}`,
    title: `Task ${i}`,
    plannedDate: null,
    status: "open",
    isCompleted: false,
    createdAt: now - 86_400_000,
    updatedAt: now - 86_400_000,
    sortOrder: i,
  }));
}

// Renames a task through the task store, as the editor does.
const rename = (id, title) => `function () {
  const task = this.getState().tasks.find((t) => t.id === ${JSON.stringify(id)});
  this.updateTask(task.id, {
    title: ${JSON.stringify(title)},
    durationMinutes: Math.round(task.focusDurationSec / 60),
    plannedDate: task.plannedDate,
    plannedTime: task.plannedTime,
    tag: task.tag,
    priority: task.priority,
    status: task.status,
  });
}`;

const titleOf = (id) => `function () { return this.getState().tasks.find((t) => t.id === ${JSON.stringify(id)})?.title ?? null; }`;

// From now on the page's writes of the task list and the journal wait in `__e2eHeldWrites`
// until the test sends them.
const holdWrites = `window.__QORVEX_NATIVE__.connect().then((native) => {
  window.__e2eHeldWrites = [];
  const invoke = native.invoke;
  const held = new Set(${JSON.stringify([tasksKey, journalKey])});
  native.invoke = function (id, command, args) {
    const key = /^kv_(set|patch|remove)$/.test(command) ? JSON.parse(args).key : null;
    if (!held.has(key)) return invoke.apply(native, arguments);
    window.__e2eHeldWrites.push({ key, command, send: () => invoke.call(native, id, command, args) });
  };
  return true;
})`;
const heldKeys = `window.__e2eHeldWrites.map((write) => write.key)`;
const sendHeld = (key) => `(window.__e2eHeldWrites.filter((w) => w.key === ${JSON.stringify(key)}).forEach((w) => w.send()), true)`;

describe("a kill between the two writes of a task's save", () => {
  let display;
  let program;
  let page;
  let work;
  let home;
  let store;

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qorvex-crash-"));
    home = join(work, "home");
    completeSetup(home);
    store = storeFolder(home);
    writeFileSync(join(store, `${tasksKey}.json`), JSON.stringify(taskList()));
    display = await startDisplay();
  });

  after(() => stopAll({ page, program, display, folder: work }));

  const onDisk = (key) => readFileSync(join(store, `${key}.json`), "utf8");

  async function start() {
    program = await startProgram({ display: display.display, home });
    page = await openMainPage(program);
    const tasks = await findPageObject(page, isTaskStore);
    await until(async () => (await callOn(page, tasks, titleOf("task-1"))) !== null, "the task list loaded", 30000);
    return tasks;
  }

  // Starting up against a list of 10,000 tasks on a busy machine, twice.
  it("keeps the change, and the next save writes it into the task file", { timeout: 240_000 }, async () => {
    let tasks = await start();
    // The first start writes the journal from the task list; it is on disk before the change.
    const client = await findPageObject(page, isDocumentClient);
    await callOn(page, client, "function () { return this.flush(); }");
    assert.ok(onDisk(journalKey).includes("Task 9999"));
    // The list, written without the fields this version adds, is rewritten in steps after the
    // start: the change is made once that is over, so that the first write it holds is the change's.
    const pageText = `function () { return this.text(${JSON.stringify(tasksKey)}); }`;
    await until(async () => onDisk(tasksKey) === (await callOn(page, client, pageText)), "the list rewritten", 120000);

    await page.evaluate(holdWrites);
    await callOn(page, tasks, rename("task-0", "Renamed once"));
    await until(async () => (await page.evaluate(`${heldKeys}.length`)) > 0, "a write of the change", 30000);
    // Time for the page to send the other write too, if it does not wait for the first.
    await sleep(1500);
    const first = (await page.evaluate(heldKeys)).includes(tasksKey) ? tasksKey : journalKey;
    await page.evaluate(sendHeld(first));
    await until(() => onDisk(first).includes("Renamed once"), `the ${first} write landed`, 60000);
    if (first === journalKey) {
      await until(async () => (await page.evaluate(heldKeys)).includes(tasksKey), "the task list's write", 60000);
    }
    program.proc.kill("SIGKILL");
    await program.exitedWithin(10000);
    page.close();

    tasks = await start();
    assert.equal(await callOn(page, tasks, titleOf("task-0")), "Renamed once", "the change after the restart");

    await callOn(page, tasks, rename("task-1", "Renamed twice"));
    const client2 = await findPageObject(page, isDocumentClient);
    await callOn(page, client2, "function () { return this.flush(); }");
    const titles = new Map(JSON.parse(onDisk(tasksKey)).map((task) => [task.id, task.title]));
    assert.equal(titles.get("task-0"), "Renamed once", "the change in the task file");
    assert.equal(titles.get("task-1"), "Renamed twice");
  });
});
