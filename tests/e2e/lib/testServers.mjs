// The fake cloud the program talks to in end-to-end tests, started as a child process and
// ready once it printed its READY line. The emulated device is in device.mjs.
import { spawn } from "node:child_process";
import { join } from "node:path";
import { repoRoot } from "./program.mjs";

// Resolves with the READY line's fields once the child printed it; keeps the rest of what
// it prints in `output()`.
function startReady(command, args, what) {
  const proc = spawn(command, args, { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  return new Promise((resolve, reject) => {
    proc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/READY (\S+)(?: (\S+))?/);
      if (m) resolve({ fields: m.slice(1), output: () => out, stop: () => proc.kill("SIGTERM") });
    });
    proc.on("exit", () => reject(new Error(`${what} ended before it was ready`)));
  });
}

// The fake cloud on a free port.
export async function startFakeCloud(stateDir, extraArgs = []) {
  const server = await startReady(process.execPath,
    [join(repoRoot, "tests/tools/fake-cloud/server.mjs"), "--state-dir", stateDir, ...extraArgs], "the fake cloud");
  const [url, caFile] = server.fields;
  return { url, caFile, output: server.output, stop: server.stop };
}
