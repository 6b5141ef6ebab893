// The program writes its pages' dates, numbers, counts and time zone name itself, so that the
// page process never loads the engine's locale library. In the real program: the pages make no
// locale format while they start and show, and every text the program's tables write reads
// exactly as the engine's own formats write it, in each language the engine has data for.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { CdpSession, mainPageStarted, waitForPage } from "./lib/cdp.mjs";
import { esbuildPath, pageBundle } from "./lib/cloudProbeScript.mjs";
import { programPath, startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const missing = [programPath, esbuildPath].find((path) => !existsSync(path));
const mainUrl = "qorvex://localhost/index.html";
// The system's own zone, and one the system's database and the engine spell differently.
const ZONES = [{}, { system: "Asia/Kolkata", engine: "Asia/Calcutta" }];

// Counts, from the document's first script on, every locale format the page makes and every
// locale-dependent call that makes one behind the scenes.
const countLocaleFormats = `(() => {
  const made = (window.__localeFormatsMade = []);
  const note = (name) => made.push(name + " " + (new Error().stack.split("\\n")[3] ?? "").trim());
  for (const name of ["DateTimeFormat", "NumberFormat", "PluralRules", "RelativeTimeFormat", "Collator", "ListFormat", "DisplayNames", "Segmenter"]) {
    if (!Intl[name]) continue;
    Intl[name] = new Proxy(Intl[name], {
      construct: (target, args, newTarget) => (note(name), Reflect.construct(target, args, newTarget)),
      apply: (target, self, args) => (note(name), Reflect.apply(target, self, args)),
    });
  }
  for (const [owner, names] of [
    [Date.prototype, ["toLocaleString", "toLocaleDateString", "toLocaleTimeString"]],
    [Number.prototype, ["toLocaleString"]],
    [String.prototype, ["localeCompare"]],
  ]) {
    for (const name of names) {
      const real = owner[name];
      owner[name] = function (...args) {
        note(name);
        return real.apply(this, args);
      };
    }
  }
})();`;

const PAGES = ["Today", "Tasks", "Calendar", "Notes", "Focus", "Statistics", "Settings"];

async function visit(page, name) {
  const row = `[...document.querySelectorAll(".nav-row")].find((row) => row.textContent.includes(${JSON.stringify(name)}))`;
  await page.waitFor(`${row} != null`);
  await page.evaluate(`${row}.click()`);
  await page.waitFor(`${row}.classList.contains("selected")`);
  await page.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
}

function zoneNames(folder = "/usr/share/zoneinfo") {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() || entry.isSymbolicLink())
    .map((entry) => relative(folder, join(entry.parentPath ?? entry.path, entry.name)))
    .filter((name) => /^[A-Z]/.test(name) && !name.startsWith("posix/") && !name.startsWith("right/"));
}

// The page's formatting code with the engine's beside it, in window.__formatsProbe.
async function withProbe(page) {
  if (!(await page.evaluate("window.__formatsProbe !== undefined"))) {
    await page.evaluate(`${await pageBundle("tests/e2e/lib/formatsProbe.ts", "__formatsProbe")}; true`);
  }
  return page;
}

for (const zone of ZONES) describe(`the program's own locale texts, ${zone.system ?? "in the system's zone"}`, { skip: missing && `${missing} is missing` }, () => {
  const run = {};
  before(async () => {
    run.home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(run.home);
    run.screen = await startDisplay();
    run.program = await startProgram({ display: run.screen.display, home: run.home, env: zone.system ? { TZ: zone.system } : {} });
    run.page = await CdpSession.open(await waitForPage(run.program.debugPort, (t) => t.url === mainUrl));
    await run.page.waitFor(mainPageStarted);
  });
  after(() => stopAll({ page: run.page, program: run.program, display: run.screen, folder: run.home }));

  it("makes no locale format while the main page starts and shows each page", async () => {
    await run.page.send("Page.enable");
    await run.page.send("Page.addScriptToEvaluateOnNewDocument", { source: countLocaleFormats });
    await run.page.send("Page.reload");
    await run.page.waitFor(`window.__localeFormatsMade !== undefined && ${mainPageStarted}`);
    for (const name of PAGES) await visit(run.page, name);
    assert.deepEqual(await run.page.evaluate("window.__localeFormatsMade"), []);
  });

  it("writes every date, number, count and time ago the pages ask for as the engine does", async () => {
    await withProbe(run.page);
    const languages = await run.page.evaluate("__formatsProbe.languagesOfEngine()");
    assert.ok(languages.includes("en") && languages.includes("ru"), `the engine has ${languages}`);
    assert.deepEqual(await run.page.evaluate(`__formatsProbe.compareTexts(${JSON.stringify(languages)})`), []);
  });

  it("names the local time zone as the engine does, from the name the program hands in", async () => {
    await withProbe(run.page);
    const handedIn = await run.page.evaluate("window.__QORVEX_NATIVE__.timeZone");
    if (zone.system) assert.equal(handedIn, zone.system);
    else assert.equal(typeof handedIn, "string");
    const { own, engine } = await run.page.evaluate("__formatsProbe.localZones()");
    assert.equal(own, engine);
    if (zone.engine) assert.equal(own, zone.engine);
    assert.deepEqual(await run.page.evaluate(`__formatsProbe.compareZoneNames(${JSON.stringify(zoneNames())})`), []);
  });
});
