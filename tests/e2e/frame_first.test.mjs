// A set-up home's start shows the main window with its frame while the journal is still being
// read: the page area says that the page is coming, the program has not been told ready yet,
// and the pages are drawn once the journal is in. The journal's read is held here, so that the
// window is looked at while it waits, in the light and the dark appearance.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, mainPageStarted, waitForPage } from "./lib/cdp.mjs";
import { repoRoot, screenshot, startDisplay, startProgram, visibleWindows, waitForVisibleWindow } from "./lib/program.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { PATIENCE_MS } from "./lib/patience.mjs";

const artifacts = join(repoRoot, "tests/e2e/artifacts");
const journalKey = "qorvex.native.moments.history.v1";

// Holds the page's read of the journal (the first load, which leaves it out, goes through)
// until `window.__e2eJournal()` is called.
async function holdJournalRead(page) {
  const deadline = Date.now() + PATIENCE_MS;
  while (!(await page.evaluate(`Boolean(window.__QORVEX_NATIVE__)`).catch(() => false))) {
    if (Date.now() > deadline) throw new Error("the page found no bridge");
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  await page.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => {
    const invoke = native.invoke;
    native.invoke = function (id, name, args) {
      const journal = name === "kv_load_all" && JSON.stringify(JSON.parse(args).only ?? []) === ${JSON.stringify(JSON.stringify([journalKey]))};
      if (journal && !window.__e2eJournal) {
        window.__e2eJournal = () => invoke.call(native, id, name, args);
        return;
      }
      return invoke.apply(native, arguments);
    };
    return true;
  })`);
}

const marked = (name) => `performance.getEntriesByName(${JSON.stringify(`qorvex:${name}`)}).length > 0`;

for (const appearance of ["light", "dark"]) {
  describe(`the main window's start in the ${appearance} appearance`, () => {
    let display;
    let program;
    let page;
    let work;

    before(async () => {
      mkdirSync(artifacts, { recursive: true });
      work = mkdtempSync(join(tmpdir(), "qorvex-frame-first-"));
      const home = join(work, "home");
      completeSetup(home);
      writeFileSync(join(storeFolder(home), "qorvex.native.appearance.json"), JSON.stringify(appearance));
      display = await startDisplay();
      program = await startProgram({ display: display.display, home });
      const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/index.html"));
      page = await CdpSession.open(target);
      await holdJournalRead(page);
    });

    after(() => stopAll({ page, program, display, folder: work }));

    it("asks for no setup code on a home whose setup is done", async () => {
      await page.waitFor(marked("shown"));
      assert.equal(await page.evaluate("'newHome' in window.__QORVEX_NATIVE__"), false);
      const setupFiles = await page.evaluate(
        `[...document.head.querySelectorAll("link")].filter((link) => /\\/(SetupIntroScreen|SetupLayout)-[^/]*\\.(js|css)$/.test(link.href)).length`,
      );
      assert.equal(setupFiles, 0);
    });

    it("shows the frame, its page area waiting, before the journal is read and before ready", async () => {
      await page.waitFor(`Boolean(window.__e2eJournal)`).catch(async () => {
        const started = await page.evaluate(marked("stores"));
        throw new Error(started ? "the journal was read before the test could hold its read" : "the page never asked for the journal");
      });
      await waitForVisibleWindow(display.display, "Qorvex");
      assert.equal(await page.evaluate(`document.querySelector(".sidebar .nav-row") !== null`), true);
      assert.equal(await page.evaluate(`document.querySelector(".view [role=status]")?.textContent`), "Loading...");
      assert.equal(await page.evaluate(`document.documentElement.style.colorScheme`), appearance);
      assert.equal(await page.evaluate(marked("stores")), false);
      assert.equal(await page.evaluate(marked("ready")), false);
      screenshot(display.display, join(artifacts, `frame-waiting-${appearance}.png`));
    });

    it("draws the page once the journal is in, and stays shown", async () => {
      await page.evaluate(`(window.__e2eJournal(), true)`);
      await page.waitFor(`${mainPageStarted} && ${marked("ready")}`);
      assert.equal(await page.evaluate(`document.querySelector(".view [role=status]")`), null);
      assert.equal(await page.evaluate(`document.querySelector(".view .view-enter") !== null`), true);
      assert.equal(visibleWindows(display.display, "Qorvex").length, 1);
    });
  });
}
