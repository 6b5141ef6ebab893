// The real program under a virtual display: it starts hidden, shows its main window once
// the page reports its first screen drawn (on a new home the setup's, before the page is
// ready), and serves its page from the embedded table under the content security policy.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { CdpSession, heldCommand, holdCommand, releaseCommand, waitForPage, pageLoaded } from "./lib/cdp.mjs";
import {
  mapState, repoRoot, screenshot, sleep, startDisplay, startProgram, visibleWindows, waitForVisibleWindow,
  waitForWindow, windowGeometry, windowMinimumSize,
} from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";
import { PATIENCE_MS } from "./lib/patience.mjs";

const artifacts = join(repoRoot, "tests/e2e/artifacts");

function diagnosticsLog(program) {
  return readFileSync(join(program.home, ".config/uz.qorvex.companion/Diagnostics/qorvex.log"), "utf8");
}

describe("program start-up", () => {
  let display;
  let program;
  let page;

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    display = await startDisplay();
    program = await startProgram({ display: display.display });
  });

  after(() => stopAll({ page, program, display }));

  it("serves the page from the program's own origin", async () => {
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"));
    assert.equal(target.url, "qorvex://localhost/index.html");
    page = await CdpSession.open(target);
    // Held until the window has been looked at, so that nothing but these reports shows it.
    await holdCommand(page, "app_frame_drawn");
    await holdCommand(page, "app_ready");
    await page.waitFor(pageLoaded);
    assert.equal(await page.evaluate("document.title"), "Qorvex");
  });

  it("gives the page's script engine the program's switches", async () => {
    // They reach the page's process through the environment, quoted inside the engine's own
    // switches: a quote out of place and the engine takes none of them, this name among them.
    assert.equal(await page.evaluate("typeof qorvexCollectGarbage"), "function");
  });

  // The program finds no setup document in a new home and says so: the setup's welcome step,
  // that home's first screen, is asked for by the window's preload, not by the start once it has
  // read the documents. The preload asks for each file with a link in the page's head, a style
  // sheet as a preload (the start's import would put it in as a style sheet).
  it("asks for the setup's welcome step beside its first scripts on a new home", async () => {
    await page.waitFor(`performance.getEntriesByName("qorvex:first-screen").length > 0`);
    assert.equal(await page.evaluate("window.__QORVEX_NATIVE__.newHome"), true);
    const links = JSON.parse(
      await page.evaluate(`JSON.stringify([...document.head.querySelectorAll("link")].map((link) => [link.rel, link.as, link.href]))`),
    );
    const asked = (wanted, name) => links.filter(([rel, as, href]) => `${rel} ${as}` === wanted && name.test(href)).length;
    assert.equal(asked("modulepreload ", /\/SetupIntroScreen-[^/]*\.js$/), 1, "the step's code");
    assert.equal(asked("preload style", /\/SetupLayout-[^/]*\.css$/), 1, "the step's style sheet");
  });

  it("keeps the main window off the screen until the page reports its first screen drawn", async () => {
    await page.waitFor(`window.__e2eHeld && "app_frame_drawn" in window.__e2eHeld`).catch(() => {
      throw new Error("the page did not report its screen drawn, or reported it before the test could hold the report");
    });
    assert.ok(await page.evaluate(`document.querySelector(".app.onboarding .onb-card") !== null`), "the setup's screen is drawn");
    const id = await waitForWindow(display.display, "Qorvex");
    assert.equal(mapState(display.display, id), "IsUnMapped");
    assert.deepEqual(visibleWindows(display.display, "Qorvex"), []);
  });

  it("shows the main window at its size with the setup's screen, before the page reports ready", async () => {
    assert.ok(await heldCommand(page, "app_frame_drawn"));
    await releaseCommand(page, "app_frame_drawn");
    // The ready report is still held: the program has not been told it.
    const id = await waitForVisibleWindow(display.display, "Qorvex");
    await page.waitFor(`"app_ready" in window.__e2eHeld`);
    await releaseCommand(page, "app_ready");
    const geometry = windowGeometry(display.display, id);
    assert.equal(geometry.width, 1220);
    assert.equal(geometry.height, 800);
    // centred on the 1600 x 1000 screen
    assert.ok(Math.abs(geometry.x - 190) <= 2, `x is ${geometry.x}`);
    assert.ok(Math.abs(geometry.y - 100) <= 2, `y is ${geometry.y}`);
    assert.deepEqual(windowMinimumSize(display.display, id), { width: 980, height: 640 });
    assert.equal(await page.evaluate("document.visibilityState"), "visible");
    screenshot(display.display, join(artifacts, "startup-main.png"));
  });

  it("puts the content security policy in force", async () => {
    const policy = await page.evaluate(
      `document.head.firstElementChild.getAttribute("http-equiv") + "|" + document.head.firstElementChild.content`,
    );
    const [equiv, content] = policy.split("|");
    assert.equal(equiv, "Content-Security-Policy");
    const scriptSrc = content.split("; ").find((d) => d.startsWith("script-src "));
    assert.match(scriptSrc, /^script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')+$/);
    // An inline script is refused, and the refusal is reported as a violation.
    const outcome = await page.evaluate(`new Promise((resolve) => {
      window.__inlineRan = false;
      document.addEventListener("securitypolicyviolation", (e) => resolve("refused:" + e.violatedDirective), { once: true });
      const s = document.createElement("script");
      s.textContent = "window.__inlineRan = true";
      document.body.appendChild(s);
      setTimeout(() => resolve(window.__inlineRan ? "ran" : "silent"), 2000);
    })`);
    assert.equal(outcome, "refused:script-src-elem");
    // Page code may not fetch from the program's own origin either.
    const fetched = await page.evaluate(
      `fetch("/favicon.png").then(() => "fetched", () => "refused")`,
    );
    assert.equal(fetched, "refused");
  });

  it("refuses to navigate away from the program, whatever the address", async () => {
    // The web engine itself would open these: only the program's own check keeps the page.
    for (const address of ["http://127.0.0.1:9/", "qorvex://elsewhere/index.html"]) {
      await page.evaluate(`(location.href = ${JSON.stringify(address)}, true)`);
      await sleep(1000);
      assert.equal(await page.evaluate("location.href"), "qorvex://localhost/index.html", `after ${address}`);
    }
  });

  it("answers an unknown command with the not-found text", async () => {
    const text = await page.evaluate(`new Promise((resolve) => {
      window.__QORVEX_NATIVE__.connect().then((native) => {
        native.reply.connect((id, ok, payload) => { if (id === 9001) resolve(ok + ":" + payload); });
        native.invoke(9001, "no_such_command", "{}");
      });
    })`);
    assert.equal(text, "false:Command no_such_command not found");
  });

  it("writes the start line to its diagnostics log", () => {
    assert.match(diagnosticsLog(program), /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z native INFO Qorvex 1\.1\.4 started \(background: false\)$/m);
  });

  it("draws its windows with the software scene on the virtual display, whose OpenGL runs on the processor", () => {
    // The virtual display's OpenGL is Mesa's rasteriser on the processor (or none at all): the
    // program must learn so, naming the renderer, before its first window.
    assert.match(
      diagnosticsLog(program),
      /native INFO (OpenGL here is drawn by the processor \(.*(llvmpipe|softpipe|swrast).*\)|no OpenGL context can be made here): the windows draw their pages without it$/im,
    );
  });

  it("refuses a framework command that the table does not grant", async () => {
    const text = await page.evaluate(`new Promise((resolve) => {
      window.__QORVEX_NATIVE__.connect().then((native) => {
        native.reply.connect((id, ok, payload) => { if (id === 9002) resolve(ok + ":" + payload); });
        native.invoke(9002, "window:set_title", JSON.stringify({ title: "x" }));
      });
    })`);
    assert.equal(text, "false:Command window:set_title not allowed by ACL");
  });
});

describe("single instance and background start", () => {
  let display;
  let first;

  before(async () => {
    display = await startDisplay();
    first = await startProgram({ display: display.display, args: ["--background"] });
  });

  after(async () => {
    await first?.stop();
    display?.stop();
  });

  it("stays hidden when started in the background, also past the fallback", async () => {
    await waitForPage(first.debugPort, (t) => t.url.startsWith("qorvex://localhost/"));
    await new Promise((r) => setTimeout(r, 7000));
    assert.deepEqual(visibleWindows(display.display, "Qorvex"), []);
  });

  it("keeps the hidden page's timers at full rate", async () => {
    const target = await waitForPage(first.debugPort, (t) => t.url === "qorvex://localhost/index.html");
    const hidden = await CdpSession.open(target);
    try {
      assert.equal(await hidden.evaluate("document.visibilityState"), "hidden");
      const ticks = await hidden.evaluate(`new Promise((resolve) => {
        let n = 0;
        const timer = setInterval(() => n++, 20);
        setTimeout(() => { clearInterval(timer); resolve(n); }, 2000);
      })`);
      // A throttled background page would run such a timer about once a second.
      assert.ok(ticks >= 50, `only ${ticks} ticks in 2 s`);
    } finally {
      hidden.close();
    }
  });

  it("hands a second start to the running instance, which shows its window", async () => {
    const second = await startProgram({ display: display.display, home: first.home });
    const { code } = await second.exitedWithin(PATIENCE_MS, "the second start");
    assert.equal(code, 0);
    await waitForVisibleWindow(display.display, "Qorvex");
    assert.equal(first.proc.exitCode, null, "the first instance keeps running");
  });
});
