// The real program's windows: where they open, the window commands of the page, closing
// on a desktop without a tray host, new windows and navigations that leave the program,
// and the window's size and place kept across runs.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, callNative, recordEvents, waitForPage, pageLoaded, mainPageWired } from "./lib/cdp.mjs";
import {
  closeByWindowManager, sleep, startDisplay, startProgram, visibleWindows, waitForVisibleWindow, windowDepth,
  windowGeometry,
} from "./lib/program.mjs";
import {
  clickInPage, recordingUrlHandler, startTrayHost, until, windowManagerState, windowStateAtoms, xdotool,
} from "./lib/desktop.mjs";

const mainUrl = "qorvex://localhost/index.html";
const configDir = (home) => join(home, ".config/uz.qorvex.companion");
const readLog = (home) => readFileSync(join(configDir(home), "Diagnostics/qorvex.log"), "utf8");

async function openMain(display, options = {}) {
  const program = await startProgram({ display, ...options });
  const target = await waitForPage(program.debugPort, (t) => t.url === mainUrl);
  const page = await CdpSession.open(target);
  await page.waitFor(pageLoaded);
  const id = await waitForVisibleWindow(display, "Qorvex");
  await page.waitFor(mainPageWired);
  return { program, page, id, target };
}

// One display and one running program for the suite that calls this; the returned object
// holds `display` (its name), `program`, `page`, `id` and `target` once the suite's tests
// run, and `opener` (the recording URL handler) when `urlHandler` is set.
function programForSuite({ windowManager = false, urlHandler = false } = {}) {
  const run = {};
  let screen;
  before(async () => {
    screen = await startDisplay({ windowManager });
    run.display = screen.display;
    if (urlHandler) run.opener = recordingUrlHandler();
    Object.assign(run, await openMain(run.display, { env: run.opener?.env ?? {} }));
  });
  after(async () => {
    run.page?.close();
    await run.program?.stop();
    run.opener?.remove();
    screen?.stop();
  });
  return run;
}

async function command(page, name, args) {
  const answer = await callNative(page, name, args);
  assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer.payload)}`);
  return answer.payload;
}

const sameGeometry = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

describe("where the windows open", () => {
  const run = programForSuite();

  it("the main window opens centred on the 1600 x 1000 screen", () => {
    assert.deepEqual(windowGeometry(run.display, run.id), { x: 190, y: 100, width: 1220, height: 800 });
  });

  it("the quick-note window opens centred too; both windows are opaque", async () => {
    await command(run.page, "quick_note_open");
    const quick = await CdpSession.open(
      await waitForPage(run.program.debugPort, (t) => t.url === mainUrl && t.id !== run.target.id),
    );
    try {
      await quick.waitFor(pageLoaded);
      await command(quick, "window:show");
      const found = await until(
        () => visibleWindows(run.display, "Qorvex").map((w) => windowGeometry(run.display, w)).find((g) => g.width === 520),
        "a visible quick-note window",
      );
      // Centred at the size it is made with, 520 x 452; its page then fits the height to its
      // content, between 300 and 760.
      const { height, ...place } = found;
      assert.deepEqual(place, { x: 540, y: 274, width: 520 });
      assert.ok(height >= 300 && height <= 760, `height ${height}`);
      // Both windows are defined transparent for the backdrop material; this desktop has
      // none, so they are opaque: no alpha channel for the display server to keep.
      const quickId = visibleWindows(run.display, "Qorvex").find((w) => windowGeometry(run.display, w).width === 520);
      assert.deepEqual([windowDepth(run.display, run.id), windowDepth(run.display, quickId)], [24, 24]);
    } finally {
      quick.close();
    }
  });
});

describe("window commands of the page", () => {
  const run = programForSuite({ windowManager: true });

  it("minimize hands the window to the window manager, and showing it brings it back", async () => {
    await command(run.page, "window:minimize");
    await until(() => windowManagerState(run.display, run.id) === "Iconic", "iconic state");
    assert.equal(await command(run.page, "window:is_minimized"), true);
    await command(run.page, "app_show_main");
    await until(() => windowManagerState(run.display, run.id) === "Normal", "normal state");
    assert.equal(await command(run.page, "window:is_minimized"), false);
    assert.equal(await command(run.page, "window:is_visible"), true);
  });

  it("maximize, unmaximize and both toggles", async () => {
    const normal = windowGeometry(run.display, run.id);
    const maximized = async (want) => {
      await until(async () => (await command(run.page, "window:is_maximized")) === want, `maximized ${want}`);
      const atoms = windowStateAtoms(run.display, run.id);
      assert.equal(atoms.includes("_NET_WM_STATE_MAXIMIZED_VERT") && atoms.includes("_NET_WM_STATE_MAXIMIZED_HORZ"), want);
    };
    await command(run.page, "window:maximize");
    await maximized(true);
    await until(() => windowGeometry(run.display, run.id).width === 1600, "the full screen width");
    await command(run.page, "window:unmaximize");
    await maximized(false);
    await until(() => sameGeometry(windowGeometry(run.display, run.id), normal), "the size before maximizing");
    for (const toggle of ["window:toggle_maximize", "window:internal_toggle_maximize"]) {
      await command(run.page, toggle);
      await maximized(true);
      await command(run.page, toggle);
      await maximized(false);
    }
  });

  it("set_size resizes within the minimum size; inner_size reports it", async () => {
    await command(run.page, "window:set_size", { width: 1100, height: 700 });
    await until(() => windowGeometry(run.display, run.id).width === 1100, "the new size");
    assert.deepEqual(await command(run.page, "window:inner_size"), { width: 1100, height: 700 });
    await command(run.page, "window:set_size", { width: 300, height: 200 });
    await until(() => windowGeometry(run.display, run.id).width === 980, "the minimum size");
    assert.deepEqual(await command(run.page, "window:inner_size"), { width: 980, height: 640 });
    const bad = await callNative(run.page, "window:set_size", { width: "wide" });
    assert.equal(bad.ok, false);
    await command(run.page, "window:set_size", { width: 1220, height: 800 });
  });

  it("center puts a moved window back in the middle of the screen", async () => {
    xdotool(run.display, "windowmove", run.id, 10, 20);
    await until(() => windowGeometry(run.display, run.id).x === 10, "the move");
    await command(run.page, "window:center");
    await until(() => windowGeometry(run.display, run.id).x === 190, "the centred place");
    assert.deepEqual(windowGeometry(run.display, run.id), { x: 190, y: 100, width: 1220, height: 800 });
  });

  it("start_dragging moves the window with the held mouse button", async () => {
    const before = windowGeometry(run.display, run.id);
    xdotool(run.display, "mousemove", before.x + 300, before.y + 20);
    xdotool(run.display, "mousedown", 1);
    try {
      await command(run.page, "window:start_dragging");
      await sleep(200);
      for (let step = 1; step <= 5; step++) {
        xdotool(run.display, "mousemove", before.x + 300 + step * 20, before.y + 20 + step * 10);
        await sleep(50);
      }
    } finally {
      xdotool(run.display, "mouseup", 1);
    }
    const moved = await until(() => {
      const g = windowGeometry(run.display, run.id);
      return g.x !== before.x && g;
    }, "the drag");
    assert.deepEqual({ dx: moved.x - before.x, dy: moved.y - before.y }, { dx: 100, dy: 50 });
    await command(run.page, "window:center");
  });

  // The keyboard focus is read from the X server: after a hide and a show, Qt's own idea of
  // the active window can lag behind what the window manager did.
  it("hide and show; set_focus gives the window the keyboard focus", async () => {
    await command(run.page, "window:hide");
    await until(() => visibleWindows(run.display, "Qorvex").length === 0, "the hide");
    assert.equal(await command(run.page, "window:is_visible"), false);
    await command(run.page, "window:show");
    await waitForVisibleWindow(run.display, "Qorvex");
    // A busy window manager may still be managing the new map when the first request
    // comes, and drops it: ask again until the window has the focus.
    await until(async () => {
      await command(run.page, "window:set_focus");
      return xdotool(run.display, "getwindowfocus", "-f") === run.id;
    }, "the focus");
  });

  it("answers title, scale factor and theme", async () => {
    assert.equal(await command(run.page, "window:title"), "Qorvex");
    assert.equal(await command(run.page, "window:scale_factor"), 1);
    await command(run.page, "window:set_theme", { theme: "dark" });
    assert.equal(await command(run.page, "window:theme"), "dark");
    const refused = await callNative(run.page, "window:set_theme", { theme: "blue" });
    assert.equal(refused.ok, false);
    assert.equal(await command(run.page, "window:theme"), "dark", "a refused theme changes nothing");
    await command(run.page, "window:set_theme", { theme: null });
    assert.ok(["light", "dark"].includes(await command(run.page, "window:theme")));
  });
});

describe("closing the main window on a desktop without a tray host", () => {
  let display;
  before(async () => {
    display = await startDisplay({ windowManager: true });
  });
  after(() => display?.stop());

  it("minimises it instead of hiding it, says why once, and sends no hidden-to-tray notice", async () => {
    const { program, page, id } = await openMain(display.display);
    try {
      await until(() => /this desktop has no tray host/.test(readLog(program.home)), "the start-up note");
      await recordEvents(page, "app://hidden-to-tray");
      await command(page, "app_set_close_behavior", { keepInTray: true });
      for (let round = 0; round < 2; round++) {
        closeByWindowManager(display.display, "Qorvex");
        await until(() => windowManagerState(display.display, id) === "Iconic", "the minimised window");
        assert.equal(await command(page, "window:is_minimized"), true);
        assert.equal(program.proc.exitCode, null, "still running");
        // The window manager gives it back, as a taskbar would.
        xdotool(display.display, "windowactivate", id);
        await until(() => windowManagerState(display.display, id) === "Normal", "the restored window");
      }
      await sleep(300);
      assert.deepEqual(await page.evaluate(`window.__e2eEvents["app://hidden-to-tray"]`), []);
      const log = readLog(program.home);
      assert.equal(log.match(/main window closed \(keep in tray: true\)/g)?.length, 2);
      assert.equal(log.match(/closing the main window minimises it/g)?.length, 1);
    } finally {
      page.close();
      await program.stop();
    }
  });

  it("hides it to the tray once a tray host is there", async () => {
    const { program, page } = await openMain(display.display);
    const host = await startTrayHost(display.display);
    try {
      await recordEvents(page, "app://hidden-to-tray");
      await command(page, "app_set_close_behavior", { keepInTray: true });
      closeByWindowManager(display.display, "Qorvex");
      await until(() => visibleWindows(display.display, "Qorvex").length === 0, "the hide");
      assert.equal(await command(page, "window:is_minimized"), false);
      await page.waitFor(`window.__e2eEvents["app://hidden-to-tray"].length === 1`);
    } finally {
      page.close();
      await program.stop();
      await host.stop();
    }
  });
});

describe("new windows and navigations that leave the program", () => {
  const run = programForSuite({ urlHandler: true });

  // Places a link over the page's top-left corner and returns its centre.
  async function placeLink(href, target = "_blank") {
    return run.page.evaluate(`(() => {
      document.getElementById("e2e-link")?.remove();
      const a = document.createElement("a");
      a.id = "e2e-link";
      a.href = ${JSON.stringify(href)};
      if (${JSON.stringify(target)}) a.target = ${JSON.stringify(target)};
      a.textContent = "link";
      a.style.cssText = "position:fixed;left:0;top:0;width:200px;height:60px;z-index:2147483647;display:block;background:#fff";
      document.body.appendChild(a);
      return { x: 100, y: 30 };
    })()`);
  }

  it("a script's window.open or blank-target form opens nothing", async () => {
    await run.page.evaluate(`window.open("https://example.com/from-script"); 0`);
    await run.page.evaluate(`(() => {
      const f = document.createElement("form");
      f.action = "https://example.com/from-form"; f.target = "_blank"; f.method = "get";
      document.body.appendChild(f); f.submit(); f.remove(); return 0;
    })()`);
    await sleep(1500);
    assert.deepEqual(run.opener.opened(), []);
    assert.match(readLog(run.program.home), /refused a new window that no user action asked for: https:\/\/example.com\/from-script/);
  });

  it("a clicked link that opens a new window reaches the opener only inside its scopes", async () => {
    for (const href of ["file:///etc/passwd", "ftp://example.com/x", "https://example.com/clicked"]) {
      const at = await placeLink(href);
      await clickInPage(run.page, at.x, at.y);
    }
    await until(() => run.opener.opened().length > 0, "the opener");
    await sleep(500);
    assert.deepEqual(run.opener.opened(), ["https://example.com/clicked"]);
    assert.equal(await run.page.evaluate("location.href"), mainUrl);
  });

  it("a navigation to about:blank is refused and the program's page stays in the window", async () => {
    await run.page.evaluate(`location.href = "about:blank"; 0`).catch(() => {});
    await until(() => /refused a navigation away from the program: about:blank/.test(readLog(run.program.home)), "the refusal");
    await until(async () => {
      const targets = await (await fetch(`http://127.0.0.1:${run.program.debugPort}/json/list`)).json();
      const urls = targets.filter((t) => t.type === "page").map((t) => t.url);
      return urls.length === 1 && urls[0] === mainUrl;
    }, "the program's page back in the window");
    await run.page.waitFor(`${pageLoaded} && location.href === ${JSON.stringify(mainUrl)}`);
    assert.deepEqual(await callNative(run.page, "window:title"), { ok: true, payload: "Qorvex" }, "its commands work");
  });
});

describe("the window's size and place across runs", () => {
  let display;
  let home;
  before(async () => {
    display = await startDisplay({ windowManager: true });
    home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
  });
  after(() => {
    display?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  const stateFile = () => join(configDir(home), ".window-state.json");

  async function quit(program, page) {
    callNative(page, "app_quit").catch(() => {});
    assert.equal((await program.exited).code, 0);
    page.close();
    await program.stop();
  }

  it("a resized and moved window opens where it was left", async () => {
    const first = await openMain(display.display, { home });
    await command(first.page, "window:set_size", { width: 1100, height: 700 });
    xdotool(display.display, "windowmove", first.id, 50, 60);
    await until(() => sameGeometry(windowGeometry(display.display, first.id), { x: 50, y: 60, width: 1100, height: 700 }), "the new geometry");
    await quit(first.program, first.page);
    assert.deepEqual(JSON.parse(readFileSync(stateFile(), "utf8")).main, { maximized: false, x: 50, y: 60, width: 1100, height: 700 });

    const second = await openMain(display.display, { home });
    try {
      assert.deepEqual(windowGeometry(display.display, second.id), { x: 50, y: 60, width: 1100, height: 700 });
      await command(second.page, "window:maximize");
      await until(async () => (await command(second.page, "window:is_maximized")) === true, "maximized");
    } finally {
      await quit(second.program, second.page);
    }
    assert.deepEqual(JSON.parse(readFileSync(stateFile(), "utf8")).main, { maximized: true, x: 50, y: 60, width: 1100, height: 700 });

    const third = await openMain(display.display, { home });
    try {
      await until(async () => (await command(third.page, "window:is_maximized")) === true, "opens maximized");
      await command(third.page, "window:unmaximize");
      await until(() => sameGeometry(windowGeometry(display.display, third.id), { x: 50, y: 60, width: 1100, height: 700 }), "the kept size after unmaximizing");
    } finally {
      await quit(third.program, third.page);
    }
  });

  it("a place that is on no screen any more is dropped; the size is kept", async () => {
    mkdirSync(configDir(home), { recursive: true });
    writeFileSync(stateFile(), JSON.stringify({ main: { maximized: false, x: 5000, y: 4000, width: 1000, height: 700 } }));
    const run = await openMain(display.display, { home });
    try {
      const g = windowGeometry(display.display, run.id);
      assert.deepEqual({ width: g.width, height: g.height }, { width: 1000, height: 700 });
      assert.ok(g.x >= 0 && g.x + g.width <= 1600 && g.y >= 0 && g.y + g.height <= 1000, JSON.stringify(g));
    } finally {
      await quit(run.program, run.page);
    }
  });
});
