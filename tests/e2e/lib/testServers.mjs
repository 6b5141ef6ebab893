// The stand-ins the program talks to in end-to-end tests: the fake cloud and the device
// emulator, each started as a child process and ready once it printed its READY line.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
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

export function deviceEmulatorPath(build) {
  return join(build, "tests/tools/device-emulator/qorvex-device-emulator");
}

// The emulated device behind a stable link, listed in `portsFile` for the program.
export async function startDeviceEmulator(build, dir, extraArgs = []) {
  const path = deviceEmulatorPath(build);
  if (!existsSync(path)) throw new Error(`no device emulator at ${path}`);
  const device = await startReady(path,
    ["--link", join(dir, "qorvex-device"), "--ports-file", join(dir, "ports.json"), ...extraArgs], "the device emulator");
  return { port: device.fields[0], portsFile: join(dir, "ports.json"), stop: device.stop };
}
