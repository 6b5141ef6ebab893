// A trivial command (sha256_hex of a short text) from the page through the bridge to the
// native side and back, timed in the page: median and 99th percentile.
import { CdpSession, pageLoaded, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";

const runs = Number(process.env.QORVEX_BENCH_RUNS ?? 2000);
const display = await startDisplay();
const program = await startProgram({ display: display.display });
try {
  const target = await waitForPage(program.debugPort, (t) => t.url === "qorvex://localhost/index.html");
  const page = await CdpSession.open(target);
  await page.waitFor(pageLoaded);
  const samples = await page.evaluate(`(async () => {
    const native = await window.__QORVEX_NATIVE__.connect();
    const waiting = new Map();
    native.reply.connect((id, ok) => { const done = waiting.get(id); if (done) { waiting.delete(id); done(); } });
    const times = [];
    for (let i = 0; i < ${runs}; i++) {
      const id = 1e9 + i;
      const start = performance.now();
      await new Promise((resolve) => { waiting.set(id, resolve); native.invoke(id, "sha256_hex", JSON.stringify({ text: "qorvex" })); });
      times.push(performance.now() - start);
    }
    return times;
  })()`);
  samples.sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(samples.length * q))];
  console.log(`sha256_hex through the bridge: median ${(at(0.5) * 1000).toFixed(0)} us, p99 ${(at(0.99) * 1000).toFixed(0)} us over ${runs} calls`);
  page.close();
} finally {
  await program.stop();
  display.stop();
}
