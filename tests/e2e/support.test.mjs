// Support tickets from the real program to the fake cloud: written in the support dialog,
// stored in the vault's outbox, uploaded as a multipart form with the installation's support
// key, and a refused one sent again from its thread.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, mainPageStarted, callNative, waitForPage } from "./lib/cdp.mjs";
import { until } from "./lib/desktop.mjs";
import { startFakeCloud } from "./lib/fakeCloud.mjs";
import { startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup } from "./lib/setup.mjs";

async function pressKey(page, key, code, keyCode) {
  for (const type of ["keyDown", "keyUp"]) {
    await page.send("Input.dispatchKeyEvent", { type, key, code, windowsVirtualKeyCode: keyCode });
  }
}

// The texts of a status in the three languages; the program picks its language from the system.
const NEW = ["Yangi", "New", "Новое"];
const NOT_SENT = ["Yuborilmadi", "Not sent", "Не отправлено"];
const statusIs = (selector, texts) =>
  `${JSON.stringify(texts)}.includes(document.querySelector(${JSON.stringify(selector)})?.textContent)`;

const click = (page, selector) => page.evaluate(`(document.querySelector(${JSON.stringify(selector)}).click(), true)`);
const textOf = (page, selector) => page.evaluate(`document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);

async function writeAndSend(page, message) {
  await page.waitFor(`document.activeElement === document.querySelector(".support-message textarea")`);
  await page.send("Input.insertText", { text: message });
  await page.waitFor(`!document.querySelector(".support-send button").disabled`);
  await click(page, ".support-send button");
}

describe("support tickets", () => {
  let display;
  let cloud;
  let program;
  let page;
  let home;

  before(async () => {
    cloud = await startFakeCloud();
    display = await startDisplay();
    // Past the first-run setup, so the main window with its support key is up (its keys
    // answer once its stores have started, not once its frame is drawn).
    home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(home);
    program = await startProgram({ display: display.display, home, env: cloud.programEnv });
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"));
    page = await CdpSession.open(target);
    await page.waitFor(mainPageStarted);
  });

  after(async () => {
    page?.close();
    await program?.stop();
    display?.stop();
    cloud?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it("uploads a ticket written in the support dialog", async () => {
    await pressKey(page, "F1", "F1", 112);
    await page.waitFor(`document.querySelector(".support-dialog") !== null`);
    await writeAndSend(page, "Qurilma ulanmayapti — помогите");

    const { tickets, calls } = await until(async () => {
      const seen = await cloud.get("/test/support");
      return seen.tickets.length === 1 ? seen : null;
    }, "the ticket's upload", 20000);
    const [ticket] = tickets;
    assert.equal(ticket.category, "BUG");
    assert.equal(ticket.message, "Qurilma ulanmayapti — помогите");
    assert.match(ticket.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.match(ticket.appVersion, /^\d+\.\d+\.\d+ \(\d+\) Windows$/);
    assert.ok(ticket.osVersion.length > 0 && ticket.osVersion.length <= 80);
    assert.equal(ticket.image, null);
    const upload = calls.find((call) => call.call === "upload");
    assert.equal(upload.userAgent, "Qorvex/Windows Support");
    assert.match(upload.key, /^[0-9a-f]{64}$/);
    assert.match(upload.contentType, /^multipart\/form-data; boundary=Qorvex-[0-9a-f-]{36}$/);

    // The history shows the service's status, and the vault keeps the sent ticket.
    await page.waitFor(statusIs(".support-row .support-status", NEW));
    const stored = await callNative(page, "vault_read", { name: "support-outbox" });
    assert.equal(stored.ok, true);
    const outbox = JSON.parse(stored.payload);
    assert.equal(outbox.schema, 1);
    assert.deepEqual(
      outbox.tickets.map(({ id, delivery, attempts }) => ({ id, delivery, attempts })),
      [{ id: ticket.id, delivery: "sent", attempts: 1 }],
    );
    assert.equal(outbox.draft.message, "");
  });

  it("keeps a refused ticket as failed and sends it again from its thread", async () => {
    await cloud.post("/test/support/fail", { call: "upload", status: 400, code: "SUPPORT_MESSAGE_REJECTED", times: 1 });
    await click(page, ".support-tabs .h-segment:first-child");
    await writeAndSend(page, "Ikkinchi murojaat");

    await page.waitFor(statusIs(".support-row .support-status", NOT_SENT));
    await click(page, ".support-row");
    await page.waitFor(`document.querySelector(".support-reason")?.textContent.includes("SUPPORT_MESSAGE_REJECTED")`);
    assert.ok(await textOf(page, ".support-rejected"));
    await click(page, ".support-messages .h-btn");

    await page.waitFor(statusIs(".support-thread-head .support-status", NEW));
    const { tickets } = await cloud.get("/test/support");
    assert.deepEqual(tickets.map((ticket) => ticket.message).sort(), ["Ikkinchi murojaat", "Qurilma ulanmayapti — помогите"]);
  });
});
