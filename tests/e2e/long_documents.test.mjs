// A year of tasks in the real program: completing a task writes the long task list and the
// moments journal by sending the places that changed, and the files on disk are then exactly
// the texts the page holds, as they are after a restart.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { callNative, openMainPage } from "./lib/cdp.mjs";
import { callOn, findPageObject, isDocumentClient } from "./lib/firmware.mjs";
import { sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { until } from "./lib/desktop.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const tasksKey = "qorvex.native.tasks.v1";
const journalKey = "qorvex.native.moments.history.v1";
const DAY = 86_400_000;

// 2,000 open tasks over the last weeks and the next ones, titles in the three languages.
function taskList() {
  const today = new Date();
  today.setHours(0, 0, 0, 0);
  return Array.from({ length: 2000 }, (_, i) => ({
    id: `year-${i}`,
    title: [`Vazifa ${i} — o‘qish`, `Задача ${i} 📚`, `Task ${i}`][i % 3],
    plannedDate: today.getTime() + ((i % 60) - 30) * DAY,
    status: "open",
    isCompleted: false,
    createdAt: today.getTime() - 40 * DAY,
    updatedAt: today.getTime() - 40 * DAY,
    sortOrder: i,
  }));
}

// The same list as an older version wrote it: its own order of the list and of each record's
// fields, and no device titles.
const olderList = () => taskList().map((task) => Object.fromEntries(Object.entries(task).reverse())).reverse();

// Every write the page sends from now on, with the length of what it sends.
const recordWrites = (page) =>
  page.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => {
    window.__e2eWrites = [];
    const invoke = native.invoke;
    native.invoke = function (id, command, args) {
      if (command === "kv_set" || command === "kv_patch") window.__e2eWrites.push({ command, key: JSON.parse(args).key, length: args.length });
      return invoke.apply(native, arguments);
    };
    return true;
  })`);

// The program started over a home whose only document is the task list; it records the writes.
async function startWithTasks(tasks) {
  const folder = mkdtempSync(join(tmpdir(), "qorvex-long-"));
  const home = join(folder, "home");
  completeSetup(home);
  const store = storeFolder(home);
  writeFileSync(join(store, `${tasksKey}.json`), JSON.stringify(tasks));
  const display = await startDisplay();
  const program = await startProgram({ display: display.display, home });
  const page = await openMainPage(program);
  await recordWrites(page);
  return { display, program, page, folder, store };
}

describe("a long task list", () => {
  let page;
  let store;
  let running;

  before(async () => {
    running = await startWithTasks(taskList());
    ({ page, store } = running);
  });

  after(() => stopAll(running ?? {}));

  const onDisk = (key) => readFileSync(join(store, `${key}.json`), "utf8");

  async function completeFirstShownTask() {
    const client = await findPageObject(page, isDocumentClient);
    const id = await page.evaluate(`(() => {
      const row = document.querySelector(".tasks .task-row");
      row.querySelector(".task-check").click();
      return row.querySelector(".task-title").textContent;
    })()`);
    await callOn(page, client, "function () { return this.flush(); }");
    return { client, id };
  }

  // A long document that nothing else writes, loaded with the page's channel call as the front
  // end makes it (collecting large answers) and as an older caller makes it; resolves to what
  // came back and how.
  const longKey = "qorvex.native.e2e-long.v1";
  const longText = JSON.stringify(taskList());
  const loadLong = (collects) =>
    page.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => new Promise((resolve) => {
      const id = 880000 + Math.floor(Math.random() * 10000);
      const read = (ticket) => new Promise((done) => {
        const request = new XMLHttpRequest();
        request.open("GET", "ipc://localhost/" + ticket);
        request.onload = () => done({ status: request.status, body: request.responseText });
        request.onerror = () => done({ status: "failed" });
        request.send();
      });
      native.reply.connect((rid, ok, payload) => { if (rid === id) resolve(JSON.stringify({ how: "reply", ok, payload })); });
      native.ticketed.connect(async (rid, ticket) => {
        if (rid !== id) return;
        const first = await read(ticket);
        const again = await read(ticket);
        resolve(JSON.stringify({ how: "ticket", ticket, first, again }));
      });
      native.invoke(id, "kv_load_all", JSON.stringify({ only: [${JSON.stringify(longKey)}] }), ${collects});
    }))`).then(JSON.parse);

  it("hands a long document to the page behind a ticket it reads once, the same answer as over the channel", async () => {
    const written = await callNative(page, "kv_set", { key: longKey, value: longText });
    assert.equal(written.ok, true, JSON.stringify(written));
    try {
      const ticketed = await loadLong(true);
      assert.equal(ticketed.how, "ticket");
      assert.match(ticketed.ticket, /^[0-9a-f]{32}$/);
      assert.equal(ticketed.first.status, 200);
      assert.equal(ticketed.again.status, "failed", "a ticket is read once");
      const whole = await loadLong(false);
      assert.equal(whole.how, "reply");
      assert.equal(whole.ok, true);
      assert.equal(ticketed.first.body, whole.payload);
      assert.deepEqual(JSON.parse(ticketed.first.body), { [longKey]: longText });
    } finally {
      await callNative(page, "kv_remove", { key: longKey });
    }
  });

  it("writes a completion by its edits, and the disk holds the page's very texts", async () => {
    await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((r) => r.textContent.includes("Tasks")).click()`);
    await page.waitFor(`document.querySelector(".tasks .task-row") !== null`);
    // The first change may rewrite what the program reads differently from the stored text.
    const { client: first } = await completeFirstShownTask();
    // The list lacks the device titles this version keeps, so it is rewritten after the start
    // a step at a time; the completion measured below comes once that rewrite is over.
    const rewritten = () => (onDisk(tasksKey).match(/"deviceDisplayTitle"/g) ?? []).length === 2000;
    await until(rewritten, "the list rewritten with its device titles");
    await callOn(page, first, "function () { return this.flush(); }");
    await page.evaluate("window.__e2eWrites.length = 0");
    const { client } = await completeFirstShownTask();
    // The journal's copy may be sent after the flush the click waited for; a busy machine
    // stretches that moment, so the test waits for both writes rather than a fixed time.
    const recorded = async () => JSON.parse(await page.evaluate("JSON.stringify(window.__e2eWrites)"));
    const bothSent = async () => {
      const keys = (await recorded()).map((write) => write.key);
      return keys.includes(tasksKey) && keys.includes(journalKey);
    };
    await until(bothSent, "the completion's writes of the task list and the journal");
    await callOn(page, client, "function () { return this.flush(); }");

    const writes = await recorded();
    for (const key of [tasksKey, journalKey]) {
      const mine = writes.filter((write) => write.key === key);
      assert.deepEqual(mine.map((write) => write.command), ["kv_patch"], `${key}: ${JSON.stringify(mine)}`);
      assert.ok(mine[0].length < 20_000, `${key} sent ${mine[0].length} characters`);
      const text = await callOn(page, client, `function () { return this.text(${JSON.stringify(key)}); }`);
      assert.equal(onDisk(key), text, `${key} on disk is the page's text`);
    }
    const tasks = JSON.parse(onDisk(tasksKey));
    assert.equal(tasks.length, 2000);
    assert.equal(tasks.filter((task) => task.isCompleted).length, 2);
    assert.ok(tasks.some((task) => task.title.includes("📚")));
    const journal = JSON.parse(onDisk(journalKey));
    assert.equal(journal.sources[tasksKey], onDisk(tasksKey));
    assert.equal(journal.taskEvents.filter((event) => event.kind === "complete").length, 2);
  });
});

describe("a long task list an older version wrote", () => {
  let page;
  let store;
  let running;

  before(async () => {
    running = await startWithTasks(olderList());
    ({ page, store } = running);
  });

  after(() => stopAll(running ?? {}));

  const onDisk = (key) => readFileSync(join(store, `${key}.json`), "utf8");

  it("is rewritten after the start in small patches, and its first change is written by its edits", async () => {
    const client = await findPageObject(page, isDocumentClient);
    const pageText = () => callOn(page, client, `function () { return this.text(${JSON.stringify(tasksKey)}); }`);
    const deadline = Date.now() + 60_000;
    // The older records are the ones that begin with their last field.
    while (Date.now() < deadline && onDisk(tasksKey).includes('{"sortOrder":')) await sleep(200);
    await callOn(page, client, "function () { return this.flush(); }");
    assert.equal(onDisk(tasksKey), await pageText());
    const rewrite = JSON.parse(await page.evaluate("JSON.stringify(window.__e2eWrites)")).filter((write) => write.key === tasksKey);
    assert.ok(rewrite.length > 1, JSON.stringify(rewrite));
    for (const write of rewrite) assert.ok(write.command === "kv_patch" && write.length < 150_000, JSON.stringify(write));

    await page.evaluate("window.__e2eWrites.length = 0");
    await page.evaluate(`[...document.querySelectorAll(".nav-row")].find((r) => r.textContent.includes("Tasks")).click()`);
    await page.waitFor(`document.querySelector(".tasks .task-row") !== null`, 20000);
    await page.evaluate(`document.querySelector(".tasks .task-row .task-check").click()`);
    await callOn(page, client, "function () { return this.flush(); }");
    const writes = JSON.parse(await page.evaluate("JSON.stringify(window.__e2eWrites)"));
    for (const key of [tasksKey, journalKey]) {
      const mine = writes.filter((write) => write.key === key);
      assert.deepEqual(mine.map((write) => write.command), ["kv_patch"], `${key}: ${JSON.stringify(mine)}`);
      assert.ok(mine[0].length < 20_000, `${key} sent ${mine[0].length} characters`);
    }
    assert.equal(onDisk(tasksKey), await pageText());
    const journal = JSON.parse(onDisk(journalKey));
    assert.equal(journal.sources[tasksKey], onDisk(tasksKey));
    assert.equal(JSON.parse(onDisk(tasksKey)).filter((task) => task.isCompleted).length, 1);
  });
});
