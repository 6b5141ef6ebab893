// HTTPS requests to a server that takes them and never answers, in the real program: they
// hold up no later call, and either way of quitting ends the process at once, after which
// the server hears nothing more.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:tls";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ensureCertificates } from "../tools/fake-cloud/certificates.mjs";
import { CdpSession, callNative, waitForPage, pageLoaded } from "./lib/cdp.mjs";
import { PATIENCE_MS } from "./lib/patience.mjs";
import { programPath, sleep, startDisplay, startProgram } from "./lib/program.mjs";

const STALLED = 20;
// Bounds for a busy machine. Before, the 21st call waited for the stalled requests' time-out
// (two minutes) and a quit left the process running for minutes.
const ANSWER_WITHIN_MS = 10000;
// A quiet machine ends the process within about a second. A busy one takes a few, and the
// check that matters there is how it ended: by itself, not by the quit watchdog's forced exit
// (which ended the tray's quit before) or only minutes later (the page's quit before).
const EXIT_WITHIN_MS = PATIENCE_MS;
const FORCED_EXIT = /quit watchdog: the process did not end in time/;

// A TLS server on 127.0.0.1 that reads requests and never answers; it notes when each
// connection came and when each piece of a request arrived.
async function startSilentServer(certificates) {
  const heard = [];
  const sockets = new Set();
  const server = createServer({ key: certificates.key, cert: certificates.cert }, (socket) => {
    sockets.add(socket);
    heard.push({ what: "connection", at: Date.now() });
    socket.on("data", (chunk) => heard.push({ what: "data", at: Date.now(), text: chunk.toString("latin1") }));
    socket.on("error", () => {});
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `https://127.0.0.1:${server.address().port}`,
    heard,
    // The requests that arrived, counted by their paths: a GET whose connection drops before
    // any answer may be sent again on a new one, and is still one request.
    requests: () => new Set(heard.filter((h) => h.what === "data" && /^GET \/stall/.test(h.text)).map((h) => h.text.split(" ")[1])).size,
    stop() {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}

describe("HTTPS requests that a server never answers", { skip: !existsSync(programPath) && `${programPath} is not built` }, () => {
  let work;
  let certificates;
  let display;
  let server;

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qorvex-stalled-e2e-"));
    certificates = ensureCertificates(work);
    display = await startDisplay();
  });
  after(() => {
    display?.stop();
    rmSync(work, { recursive: true, force: true });
  });

  // A program whose page has sent STALLED requests that are all at the server.
  async function programWithStalledRequests() {
    server = await startSilentServer(certificates);
    const program = await startProgram({ display: display.display, env: { QORVEX_CA_FILE: certificates.caFile } });
    const target = await waitForPage(program.debugPort, (t) => t.url === "qorvex://localhost/index.html");
    const page = await CdpSession.open(target);
    await page.waitFor(pageLoaded);
    const stalled = [];
    for (let i = 0; i < STALLED; i++) {
      stalled.push(callNative(page, "http_request", { request: { method: "GET", url: `${server.url}/stall/${i}`, timeoutMs: 120000 } })
        .catch((e) => e.message));
    }
    // Before, the requests past the HTTP pool's workers waited for the first ones' two-minute
    // time-out; a busy machine may take a while to send twenty, but never that long.
    const deadline = Date.now() + PATIENCE_MS;
    while (server.requests() < STALLED && Date.now() < deadline) await sleep(50);
    assert.equal(server.requests(), STALLED, "every request is sent at once, none waits for a worker");
    // This process notes what the server hears only when its loop gets to it: a connection the
    // program opened (a GET sent again on a new one) just before the count was read can be
    // noted after it. Wait until the server has heard nothing new for a while, so that all it
    // notes after the quit was sent after the quit.
    await quietFor(server, 1000, deadline);
    return { program, page, stalled };
  }

  async function quietFor(silent, quietMs, deadline) {
    let seen = -1;
    let since = Date.now();
    while (Date.now() < deadline) {
      if (silent.heard.length !== seen) {
        seen = silent.heard.length;
        since = Date.now();
      } else if (Date.now() - since >= quietMs) return;
      await sleep(50);
    }
  }

  async function timed(page, command, args) {
    const started = Date.now();
    const answer = await Promise.race([callNative(page, command, args), sleep(ANSWER_WITHIN_MS * 3).then(() => "no answer")]);
    return { answer, ms: Date.now() - started };
  }

  // Quits with `quit` and checks that the process ends soon and the server hears nothing
  // more; returns how long the process took to end.
  async function quitsAtOnce(program, page, quit) {
    const quitAt = Date.now();
    quit(page).catch(() => {});
    await program.exitedWithin(EXIT_WITHIN_MS, "the program asked to quit with stalled requests");
    const ended = Date.now() - quitAt;
    const log = readFileSync(join(program.home, ".config/uz.qorvex.companion/Diagnostics/qorvex.log"), "utf8");
    assert.doesNotMatch(log, FORCED_EXIT, `the watchdog ended the process ${ended} ms after the quit`);
    // Anything queued would now go out; give it a moment to show.
    await sleep(1500);
    const late = server.heard.filter((h) => h.at >= quitAt);
    assert.deepEqual(late.map((h) => `${h.what} ${h.at - quitAt} ms ${(h.text ?? "").split("\r\n")[0]}`), [], "the server heard from the program after the quit");
    return ended;
  }

  it("answers later calls at once: a firmware_download that needs no network, and a request within its own time-out", { timeout: 240000 }, async () => {
    const { program, page } = await programWithStalledRequests();
    try {
      const refused = await timed(page, "firmware_download", {
        args: { url: `${server.url}/image.bin`, expectedSize: 0, sha256: "0".repeat(64), signature: "A".repeat(86) + "==", version: "1.0.0", build: 1 },
      });
      assert.deepEqual(refused.answer, { ok: false, payload: "MANIFEST_INVALID: image size" });
      assert.ok(refused.ms < ANSWER_WITHIN_MS, `the refusal took ${refused.ms} ms`);

      const timedOut = await timed(page, "http_request", { request: { method: "GET", url: `${server.url}/stall/late`, timeoutMs: 2000 } });
      assert.deepEqual(timedOut.answer, { ok: false, payload: "NETWORK: timeout" });
      assert.ok(timedOut.ms >= 1900 && timedOut.ms < ANSWER_WITHIN_MS, `a 2 s request was answered after ${timedOut.ms} ms`);
      console.log(`# with ${STALLED} stalled: refusal after ${refused.ms} ms, 2 s time-out after ${timedOut.ms} ms`);
    } finally {
      page.close();
      await program.stop();
      server.stop();
    }
  });

  for (const [path, quit] of [
    ["the page's app_quit", (page) => callNative(page, "app_quit")],
    // The routine behind the tray's "quit": the page is told, saves and calls app_quit.
    ["the quit request (the tray's quit)", (page) => callNative(page, "app_request_quit")],
  ]) {
    it(`${path} ends the process by itself and sends nothing more`, { timeout: 240000 }, async () => {
      const { program, page } = await programWithStalledRequests();
      try {
        const ended = await quitsAtOnce(program, page, quit);
        console.log(`# ${path}: the process ended ${ended} ms after the quit`);
        assert.equal((await program.exited).code, 0);
      } finally {
        page.close();
        await program.stop();
        server.stop();
      }
    });
  }
});
