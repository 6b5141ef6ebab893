// The fake cloud server (tests/tools/fake-cloud) for tests of the real program: started on a
// free port with a state folder of its own (or the one given, which it leaves in place); its
// test routes are reached with the server's own certificate authority.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { Agent, request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repoRoot } from "./program.mjs";
import { PATIENCE_MS } from "./patience.mjs";

// `args` are the server's own options, such as "--claim-codes".
export async function startFakeCloud(args = [], { stateDir: givenStateDir } = {}) {
  const stateDir = givenStateDir ?? mkdtempSync(join(tmpdir(), "qorvex-fake-cloud-"));
  if (givenStateDir) mkdirSync(givenStateDir, { recursive: true });
  const proc = spawn(process.execPath, [join(repoRoot, "tests/tools/fake-cloud/server.mjs"), "--state-dir", stateDir, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const ready = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the fake cloud did not start: ${output}`)), PATIENCE_MS);
    proc.stdout.on("data", (chunk) => {
      output += chunk;
      const match = /READY (\S+) (\S+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve({ url: match[1], caFile: match[2] });
      }
    });
    proc.stderr.on("data", (chunk) => (output += chunk));
    proc.on("exit", (code) => reject(new Error(`the fake cloud ended (${code}): ${output}`)));
  });
  const agent = new Agent({ ca: readFileSync(ready.caFile) });

  const send = (method, path, body) =>
    new Promise((resolve, reject) => {
      const req = request(`${ready.url}${path}`, { method, agent, headers: { "Content-Type": "application/json" } }, (res) => {
        let text = "";
        res.on("data", (chunk) => (text += chunk));
        res.on("end", () => resolve(text === "" ? null : JSON.parse(text)));
      });
      req.on("error", reject);
      req.end(body === undefined ? undefined : JSON.stringify(body));
    });

  return {
    url: ready.url,
    caFile: ready.caFile,
    // What the program needs to talk to this server.
    programEnv: { QORVEX_TEST_CLOUD_URL: `${ready.url}/v1`, QORVEX_CA_FILE: ready.caFile },
    stateDir,
    // What the server printed so far.
    output: () => output,
    send,
    get: (path) => send("GET", path),
    post: (path, body) => send("POST", path, body),
    stop() {
      proc.kill("SIGTERM");
      if (!givenStateDir) rmSync(stateDir, { recursive: true, force: true });
    },
  };
}
