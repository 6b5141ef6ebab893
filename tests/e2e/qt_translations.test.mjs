// Qt's own texts speak the program's language: a file dialog's default title and buttons come
// from Qt's translations, chosen by the stored language at start and again whenever the page
// stores another.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { callNative, openMainPage } from "./lib/cdp.mjs";
import { closeByWindowManager, startDisplay, startProgram, waitForVisibleWindow } from "./lib/program.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";

const LANGUAGE_DOCUMENT = "qorvex.native.language";
const haveRussian = existsSync("/usr/share/qt6/translations/qtbase_ru.qm");

// Opens a file dialog without a title of its own, waits for it under `title`, closes it as a
// person would, and checks that the command answered "nothing chosen".
async function dialogTitled(page, display, title) {
  const answer = callNative(page, "dialog:open", {});
  await waitForVisibleWindow(display, title, 20000);
  closeByWindowManager(display, title);
  const { ok, payload } = await answer;
  assert.deepEqual({ ok, payload }, { ok: true, payload: null });
}

describe("Qt's own texts", { skip: haveRussian ? false : "Qt's translations are not installed (qt6-translations-l10n)" }, () => {
  let display;
  let program;
  let page;
  let home;

  before(async () => {
    display = await startDisplay({ windowManager: true });
    home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(home);
    writeFileSync(join(storeFolder(home), `${LANGUAGE_DOCUMENT}.json`), JSON.stringify("ru"));
    program = await startProgram({ display: display.display, home });
    page = await openMainPage(program);
  });

  after(async () => {
    page?.close();
    await program?.stop();
    display?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  // Starting the program and its page under Xvfb takes several seconds on a loaded machine.
  it("follow the stored language from the start and each language the page stores", { timeout: 120000 }, async () => {
    await dialogTitled(page, display.display, "Открыть");
    const stored = await callNative(page, "kv_set", { key: LANGUAGE_DOCUMENT, value: JSON.stringify("en") });
    assert.equal(stored.ok, true);
    await dialogTitled(page, display.display, "Open");
  });
});
