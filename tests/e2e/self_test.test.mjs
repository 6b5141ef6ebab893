// Self-test mode of the real program: it runs its ten checks without a window, writes the
// report where the command line says and ends with the report's exit code.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startDisplay, startProgram, visibleWindows } from "./lib/program.mjs";
import { startFakeCloud } from "./lib/fakeCloud.mjs";

const CHECKS = [
  ["vault", true], ["identity", true], ["firmware-key", true], ["storage", true], ["https", true],
  ["serial", true], ["webview2", true], ["ui-automation", true], ["notifications", true], ["fonts", false],
];

async function runSelfTest(display, home, args, env = {}) {
  const program = await startProgram({ display, args, env, home: mkdtempSync(join(home, "home-")) });
  const timer = setTimeout(() => program.proc.kill("SIGKILL"), 60000);
  const exit = await program.exited;
  clearTimeout(timer);
  const windows = visibleWindows(display, "Qorvex");
  await program.stop();
  return { ...exit, pid: program.proc.pid, home: program.home, windows, output: program.output() };
}

describe("self-test mode", () => {
  let display;
  let work;
  let cloud;

  before(async () => {
    display = await startDisplay();
    work = mkdtempSync(join(tmpdir(), "qorvex-self-test-e2e-"));
    cloud = await startFakeCloud([], { stateDir: join(work, "cloud") });
  });

  after(() => {
    cloud?.stop();
    display?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it("writes the report with its ten checks and exits with its verdict", async () => {
    const report = join(work, "reports", "nested", "self-test.json");
    const ports = join(work, "ports.json");
    writeFileSync(ports, JSON.stringify([{ path: "/tmp/qorvex-e2e-none", vid: "303A", pid: 4097, serialNumber: "EMU-1",
      manufacturer: "Qorvex", product: "Qorvex Focus" }]));
    const run = await runSelfTest(display.display, work, ["--background", `--self-test=${report}`, "--self-test=/ignored.json"], {
      QORVEX_TEST_HEALTH_URL: `${cloud.url}/health`,
      QORVEX_CA_FILE: cloud.caFile,
      QORVEX_TEST_SERIAL_PORTS: ports,
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(work, "no-bus")}`,
    });

    const text = readFileSync(report, "utf8");
    const doc = JSON.parse(text);
    assert.equal(run.code, doc.passed ? 0 : 1, run.output);
    assert.deepEqual(run.windows, []);
    assert.ok(!existsSync("/ignored.json"));
    assert.ok(text.startsWith('{\n  "app": "Qorvex",\n  "version": "'));
    assert.ok(text.endsWith("\n}"));
    assert.deepEqual(Object.keys(doc), ["app", "version", "executable", "finishedAt", "os", "passed", "checks"]);
    assert.deepEqual(Object.keys(doc.os), ["platform", "name", "build", "windows11", "hostname", "arch", "material"]);
    assert.equal(doc.os.platform, "linux");
    assert.match(doc.executable, /\/qorvex$/);
    assert.ok(Math.abs(doc.finishedAt - Date.now() / 1000) < 120);
    assert.deepEqual(doc.checks.map((c) => [c.id, c.required]), CHECKS);
    for (const check of doc.checks) {
      const keys = ["id", "ok", "required", "detail", ...("data" in check ? ["data"] : []), "ms"];
      assert.deepEqual(Object.keys(check), keys);
      assert.ok(Number.isInteger(check.ms) && check.ms >= 0);
      if (!check.ok) assert.ok(!("data" in check));
    }
    assert.equal(doc.passed, doc.checks.every((c) => c.ok || !c.required));

    const byId = Object.fromEntries(doc.checks.map((c) => [c.id, c]));
    assert.match(byId.vault.detail, /^data protection seal and unseal, 32 to \d+ bytes, tampering rejected$/);
    assert.match(byId.identity.detail, /^P-256 sign and verify, DER \d+ bytes, SPKI 91 bytes$/);
    assert.deepEqual(byId.storage.data, { dataRoot: join(run.home, ".config", "uz.qorvex.companion") });
    assert.ok(!existsSync(join(tmpdir(), `qorvex-self-test-${run.pid}`)));
    assert.equal(byId.https.detail.replace(/\d+ ms$/, "N ms"), `${cloud.url}/health HTTP 200 in N ms`);
    assert.deepEqual(byId.https.data, { checks: null, status: null });
    // The health request names the program as its cloud calls do, on every system.
    assert.deepEqual((await cloud.get("/test/health")).userAgents, [`Qorvex/Windows ${doc.version} self-test`]);
    assert.match(byId.serial.detail, /^\d+ serial ports, \d+ USB$/);
    assert.deepEqual(byId.serial.data.find((p) => p.path === "/tmp/qorvex-e2e-none"), {
      known: true, label: "Qorvex USB (qorvex-e2e-none)", manufacturer: "Qorvex", path: "/tmp/qorvex-e2e-none",
      pid: 4097, product: "Qorvex Focus", score: 100, serialNumber: "EMU-1", vid: 0x303A,
    });
    assert.match(byId.webview2.detail, /^Qt WebEngine, Chromium \d+\.\d+\.\d+\.\d+$/);
    assert.match(byId["ui-automation"].detail, /^the accessibility bus is unavailable: /);
    assert.match(byId.notifications.detail, /^toast notifier: /);
    // The vault check uses the user's own key file, in the private home.
    assert.ok(existsSync(join(run.home, ".local/share/uz.qorvex.companion/keys/master.key")));
  });

  it("writes nothing and exits with 2 when the report has no place", async () => {
    for (const arg of ["--self-test=", `--self-test=${work}`]) {
      const run = await runSelfTest(display.display, work, [arg]);
      assert.equal(run.code, 2, `${arg}: ${run.output}`);
      assert.deepEqual(run.windows, []);
    }
  });
});
