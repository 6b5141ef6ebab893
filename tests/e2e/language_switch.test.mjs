// The interface language in the real program: the page loads only the texts of the language it
// draws in, and a switch on the settings page loads the other language's and shows them.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, mainPageStarted, waitForPage } from "./lib/cdp.mjs";
import { clickInPage } from "./lib/desktop.mjs";
import { startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const mainUrl = "qorvex://localhost/index.html";
// The languages whose texts the page has compiled, by their modules' names, as the engine's
// debugger lists the page's scripts (all of them when it is enabled, then each new one).
function watchLanguages(page) {
  const seen = new Set();
  page.onEvent((message) => {
    if (message.method !== "Debugger.scriptParsed") return;
    const language = message.params.url.match(/\/assets\/(uz|en|ru)-[\w-]+\.js$/)?.[1];
    if (language) seen.add(language);
  });
  return () => [...seen].sort();
}

async function clickOn(page, expression) {
  await page.waitFor(`(${expression}) != null`);
  const box = await page.evaluate(`(() => { const r = (${expression}).getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
  await clickInPage(page, box.x, box.y);
}

describe("the interface language", () => {
  const run = {};
  before(async () => {
    run.home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(run.home); // in English
    run.screen = await startDisplay();
    run.program = await startProgram({ display: run.screen.display, home: run.home });
    run.page = await CdpSession.open(await waitForPage(run.program.debugPort, (t) => t.url === mainUrl));
    await run.page.waitFor(mainPageStarted);
    run.languages = watchLanguages(run.page);
    await run.page.send("Debugger.enable");
  });
  after(() => stopAll({ page: run.page, program: run.program, display: run.screen, folder: run.home }));

  it("starts with the texts of its own language only", async () => {
    assert.deepEqual(run.languages(), ["en"]);
    assert.ok(await run.page.evaluate(`[...document.querySelectorAll(".nav-row")].some((row) => row.textContent.includes("Settings"))`));
  });

  it("loads and shows another language's texts when the person switches to it", async () => {
    await run.page.evaluate(`[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes("Settings")).click()`);
    await clickOn(run.page, `document.querySelector('.h-select[aria-label="Language"]')`);
    await clickOn(run.page, `[...document.querySelectorAll("[role^=menuitem]")].find((item) => item.textContent.trim() === "Русский")`);
    await run.page.waitFor(`document.querySelector('.h-select[aria-label="Язык"]') !== null`);
    assert.ok(await run.page.evaluate(`[...document.querySelectorAll(".nav-row")].some((row) => row.textContent.includes("Настройки"))`));
    assert.deepEqual(run.languages(), ["en", "ru"]);
    // No text shows its key: every key has a text in the language switched to.
    assert.doesNotMatch(await run.page.evaluate("document.body.innerText"), /\b(settings|common|nav)\.[a-z]/);
  });
});

// The program reads the stored language as it starts the page, and the page asks for that
// language's texts beside its first scripts; a language document it cannot read names none,
// and the page still starts and draws in the language it reads for itself.
describe("the language the program hands the page", () => {
  for (const { name, document, language, settings } of [
    { name: "a stored language", document: '"ru"', language: "ru", settings: "Настройки" },
    { name: "a damaged document", document: '"ru', language: null, settings: null },
    { name: "an unknown language", document: '"fr"', language: null, settings: null },
  ]) {
    it(name, async () => {
      const home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
      completeSetup(home);
      writeFileSync(join(storeFolder(home), "qorvex.native.language.json"), document);
      const screen = await startDisplay();
      const program = await startProgram({ display: screen.display, home });
      let page;
      try {
        page = await CdpSession.open(await waitForPage(program.debugPort, (t) => t.url === mainUrl));
        await page.waitFor(mainPageStarted);
        assert.equal(await page.evaluate("window.__QORVEX_NATIVE__.language ?? null"), language);
        const asked = await page.evaluate(
          `[...document.querySelectorAll('link[rel=modulepreload]')].map((link) => link.href.match(/\\/assets\\/(uz|en|ru)-[\\w-]+\\.js$/)?.[1]).filter(Boolean)`,
        );
        assert.deepEqual(asked, language ? [language] : []);
        const rows = await page.evaluate(`[...document.querySelectorAll(".nav-row")].map((row) => row.textContent).join(" ")`);
        if (settings) assert.ok(rows.includes(settings), rows);
        else assert.notEqual(rows, "");
      } finally {
        await stopAll({ page, program, display: screen, folder: home });
      }
    });
  }
});
