// The real program under a virtual display: it starts hidden, shows its main window once
// the page reports ready, and serves its page from the embedded table under the content
// security policy.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { CdpSession, waitForPage } from "./lib/cdp.mjs";
import {
  repoRoot, screenshot, startDisplay, startProgram, visibleWindows, waitForVisibleWindow,
  windowGeometry, windowMinimumSize,
} from "./lib/program.mjs";

const artifacts = join(repoRoot, "tests/e2e/artifacts");

describe("program start-up", () => {
  let display;
  let program;
  let page;

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    display = await startDisplay();
    program = await startProgram({ display: display.display });
  });

  after(async () => {
    page?.close();
    await program?.stop();
    display?.stop();
  });

  it("creates the main window hidden", () => {
    assert.deepEqual(visibleWindows(display.display, "Qorvex"), []);
  });

  it("serves the page from the program's own origin", async () => {
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"));
    assert.equal(target.url, "qorvex://localhost/index.html");
    page = await CdpSession.open(target);
    await page.waitFor(`document.readyState === "complete"`);
    const title = await page.evaluate("document.title");
    assert.equal(title, "Qorvex");
  });

  it("shows the main window at its size once the page reports ready", async () => {
    const id = await waitForVisibleWindow(display.display, "Qorvex");
    const geometry = windowGeometry(display.display, id);
    assert.equal(geometry.width, 1220);
    assert.equal(geometry.height, 800);
    // centred on the 1600 x 1000 screen
    assert.ok(Math.abs(geometry.x - 190) <= 2, `x is ${geometry.x}`);
    assert.ok(Math.abs(geometry.y - 100) <= 2, `y is ${geometry.y}`);
    assert.deepEqual(windowMinimumSize(display.display, id), { width: 980, height: 640 });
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

  it("refuses to navigate away from the program", async () => {
    await page.evaluate(`(location.href = "file:///etc/hostname", true)`);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await page.evaluate("location.href"), "qorvex://localhost/index.html");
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
    const log = readFileSync(join(program.home, ".config/uz.qorvex.companion/Diagnostics/qorvex.log"), "utf8");
    assert.match(log, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z native INFO Qorvex 1\.1\.4 started \(background: false\)$/m);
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
    const { code } = await second.exited;
    assert.equal(code, 0);
    await waitForVisibleWindow(display.display, "Qorvex", 10000);
    assert.equal(first.proc.exitCode, null, "the first instance keeps running");
  });
});
