// Browser tests of the built front end (dist/) in the system's Chromium: the page boots in a
// plain browser on its preview backend, the quick-note window shows its own page without
// the main window's start, and inside a stand-in for the program the page reports ready
// without ever loading the preview. Run: node web/browser-tests/run.mjs (QORVEX_DIST picks another
// built folder). Prints "N passed, N failed" last and exits non-zero on a failure.
import { createServer } from "node:http";
import { existsSync, readFileSync, statSync } from "node:fs";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { momentExportTests } from "./momentExports.mjs";
import { pageControlTests } from "./pageControls.mjs";
import { practicePortTests } from "./practicePort.mjs";
import { programStandIn } from "./programStandIn.mjs";
import { statisticsChartTests } from "./statisticsChart.mjs";
import { taskScrollTests } from "./taskScroll.mjs";

const repoRoot = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const distDir = resolve(process.env.QORVEX_DIST ?? join(repoRoot, "dist"));
const chromiumPath = process.env.QORVEX_CHROMIUM ?? "/usr/bin/chromium";

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
};

function serve(root) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": contentTypes[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  return new Promise((resolveServer) => {
    server.listen(0, "127.0.0.1", () => resolveServer(server));
  });
}

// One page with what it printed, the scripts it loaded and its uncaught errors; `context`
// holds the browser context's own options (its viewport, downloads).
async function openPage(browser, url, { initScript, context: contextOptions } = {}) {
  const context = await browser.newContext(contextOptions);
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const seen = { console: [], scripts: [], errors: [] };
  page.on("console", (message) => seen.console.push(message.text()));
  page.on("pageerror", (error) => seen.errors.push(error.message));
  page.on("request", (request) => {
    if (request.resourceType() === "script") seen.scripts.push(new URL(request.url()).pathname);
  });
  await page.goto(url);
  return { page, seen, close: () => context.close() };
}

function previewCommands(seen) {
  return seen.console.filter((text) => text.startsWith("[preview] ")).map((text) => text.slice(10).split(" ")[0]);
}

async function waitFor(check, what, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function expectEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

const backendChunk = /\/assets\/backend-[^/]+\.js$/;

// The scripts the page started to fetch before it reported ready (the start's mark), and
// whether every icon it drew by then was drawn (none waiting for the kit's whole table).
async function scriptsBeforeReady(page) {
  await page.waitForFunction(() => performance.getEntriesByName("qorvex:ready").length > 0, null, { timeout: 10000 });
  return page.evaluate(() => {
    const ready = performance.getEntriesByName("qorvex:ready")[0].startTime;
    return performance
      .getEntriesByType("resource")
      .filter((entry) => entry.initiatorType === "script" || /\.js$/.test(entry.name))
      .filter((entry) => entry.startTime <= ready)
      .map((entry) => new URL(entry.name).pathname.replace(/^\/assets\//, "").replace(/-[\w-]{8}\.js$/, ""));
  });
}

// Code the first screen does not draw: the kit's whole icon table and the pages not shown.
const laterChunks = ["icons", "TasksPage", "CalendarPage", "NotesPage", "HabitsPage", "FocusPage", "StatisticsPage", "SettingsPage"];

const firstScreenTest = (name, initScript, screenSelector) => [
  `${name}: draws its first screen before the icon table and the other pages load, which come once it is idle`,
  async (browser, base) => {
    const { page, seen, close } = await openPage(browser, base, { initScript });
    try {
      const early = await scriptsBeforeReady(page);
      await page.locator(screenSelector).waitFor({ timeout: 5000 });
      const loadedEarly = laterChunks.filter((chunk) => early.includes(chunk));
      expectEqual(loadedEarly, [], "code of later screens fetched before ready");
      await waitFor(
        () => laterChunks.every((chunk) => seen.scripts.some((path) => path.startsWith(`/assets/${chunk}-`))),
        "the later screens' code",
        10000,
      );
      expectEqual(await page.locator(".h-icon.pending").count(), 0, "icons still waiting");
      expectEqual(seen.errors, [], "page errors");
    } finally {
      await close();
    }
  },
];

const tests = [
  firstScreenTest("in a plain browser", undefined, ".app .sidebar"),
  firstScreenTest("inside the program, on a new home", programStandIn, ".onb-steps"),
  [
    "boots in a plain browser on the preview backend and reports ready",
    async (browser, base) => {
      const { page, seen, close } = await openPage(browser, base);
      try {
        await waitFor(() => previewCommands(seen).includes("app_ready"), "app_ready");
        const commands = previewCommands(seen);
        expectEqual(commands[0], "kv_load_all", "first preview command");
        expectEqual(commands.filter((c) => c === "app_ready").length, 1, "ready reports");
        await page.locator(".app .sidebar").waitFor({ timeout: 5000 });
        expectEqual(await page.locator(".storage-notice").count(), 0, "storage notices");
        if (!seen.scripts.some((path) => backendChunk.test(path))) throw new Error("the preview backend was not loaded");
        // On Linux the text is set in the desktop's own face, not looked up among Windows faces first.
        const faces = await page.evaluate(() =>
          [document.body, document.querySelector("h1, h2, .h-title") ?? document.body].map((e) => getComputedStyle(e).fontFamily),
        );
        for (const face of faces) if (!face.startsWith("system-ui")) throw new Error(`text set in ${face}`);
        expectEqual(seen.errors, [], "page errors");
      } finally {
        await close();
      }
    },
  ],
  [
    "tells the person when the documents cannot be opened, and lets them dismiss it",
    async (browser, base) => {
      const { page, seen, close } = await openPage(browser, base, {
        initScript: () => {
          Storage.prototype.key = () => {
            throw new Error("storage blocked");
          };
          Object.defineProperty(Storage.prototype, "length", {
            get() {
              throw new Error("storage blocked");
            },
          });
        },
      });
      try {
        const notice = page.locator(".storage-notice");
        await notice.waitFor({ timeout: 5000 });
        const text = await notice.textContent();
        // The notice speaks the page's language (the settings' language once the frame runs).
        if (!/O'zgarishlar saqlanmaydi|Changes will not be saved|Изменения не будут сохранены/.test(text))
          throw new Error(`unexpected notice: ${text}`);
        await page.evaluate(() => (document.documentElement.lang = "ru"));
        await waitFor(async () => (await notice.textContent()).includes("Изменения не будут сохранены"), "Russian text");
        await page.getByRole("button", { name: "Закрыть" }).click();
        expectEqual(await notice.count(), 0, "notices after dismissing");
        expectEqual(previewCommands(seen).filter((c) => c === "kv_load_all").length, 3, "load tries");
        await waitFor(() => previewCommands(seen).includes("app_ready"), "app_ready");
      } finally {
        await close();
      }
    },
  ],
  [
    "shows the quick-note page in the quick-note window and never starts the main window",
    async (browser, base) => {
      const { page, seen, close } = await openPage(browser, `${base}?quicknote`);
      try {
        await page.waitForLoadState("networkidle");
        await page.waitForSelector("#root > .qn-window .quick-editor textarea");
        expectEqual(await page.evaluate(() => document.documentElement.classList.contains("quick-note-window")), true, "window class");
        expectEqual(previewCommands(seen), [], "preview commands");
        if (seen.scripts.some((path) => /\/assets\/start-/.test(path))) throw new Error("the main window's start was loaded");
        expectEqual(seen.errors, [], "page errors");
      } finally {
        await close();
      }
    },
  ],
  [
    "inside the program: loads the documents, listens to the shell and reports ready, without the preview",
    async (browser, base) => {
      const { page, seen, close } = await openPage(browser, base, { initScript: programStandIn });
      try {
        const calls = await waitFor(
          async () => {
            const list = await page.evaluate(() => window.__standIn.calls.map((c) => c.command));
            return list.includes("app_ready") ? list : null;
          },
          "app_ready",
        );
        expectEqual(calls[0], "kv_load_all", "first command");
        expectEqual(calls.filter((c) => c === "app_ready").length, 1, "ready reports");
        const listened = await page.evaluate(() =>
          window.__standIn.calls.filter((c) => c.command === "event:listen").map((c) => c.args.event).sort(),
        );
        for (const name of ["app://hidden-to-tray", "app://quit-requested"])
          if (!listened.includes(name)) throw new Error(`does not listen to ${name}: ${listened}`);
        if (seen.scripts.some((path) => backendChunk.test(path))) throw new Error("the preview backend was loaded");
        expectEqual(seen.errors, [], "page errors");
      } finally {
        await close();
      }
    },
  ],
  [
    "inside the program: logs the quit request to the diagnostics log",
    async (browser, base) => {
      const { page, close } = await openPage(browser, base, { initScript: programStandIn });
      try {
        await waitFor(
          () => page.evaluate(() => window.__standIn.calls.some((c) => c.command === "app_ready")),
          "app_ready",
        );
        await page.evaluate(() => window.__standIn.emit("app://quit-requested", null));
        await waitFor(
          () =>
            page.evaluate(() =>
              window.__standIn.calls.some((c) => c.command === "diagnostics_append" && c.args.line === "app.quit"),
            ),
          "the app.quit line",
        );
      } finally {
        await close();
      }
    },
  ],
  ...momentExportTests({ expectEqual, openPage }),
  ...practicePortTests({ expectEqual, openPage }),
  ...pageControlTests({ expectEqual, openPage }),
  ...taskScrollTests({ openPage }),
  ...statisticsChartTests({ expectEqual, openPage }),
];

async function main() {
  if (!existsSync(join(distDir, "index.html"))) {
    console.error(`no built front end in ${distDir}: build it first (npm run build in web/)`);
    console.log("0 passed, 1 failed");
    process.exit(1);
  }
  const server = await serve(distDir);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--no-sandbox"] });
  let passed = 0;
  let failed = 0;
  try {
    // `node run.mjs WORDS` runs only the tests whose name holds WORDS.
    const only = process.argv[2];
    for (const [name, run] of tests) {
      if (only && !name.includes(only)) continue;
      try {
        await run(browser, base);
        passed += 1;
        console.log(`ok - ${name}`);
      } catch (error) {
        failed += 1;
        console.log(`not ok - ${name}\n  ${error instanceof Error ? error.message : String(error)}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 ? 1 : 0;
}

await main();
