// The emulated device for tests of the real program: a pseudo-terminal that the program
// lists as a Qorvex port, recording every line it receives.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildPath } from "./program.mjs";
import { PATIENCE_MS } from "./patience.mjs";

export const emulatorPath =
  process.env.QORVEX_DEVICE_EMULATOR ?? join(buildPath, "tests", "tools", "device-emulator", "qorvex-device-emulator");

// Resolves once the port exists; `args` are the emulator's knobs (see its README). The
// program lists the port when started with `env`, or with `portsFile` copied where it looks.
export async function startDevice(args = []) {
  const dir = mkdtempSync(join(tmpdir(), "qorvex-device-"));
  const portsFile = join(dir, "ports.json");
  const record = join(dir, "lines.txt");
  const proc = spawn(emulatorPath, ["--link", join(dir, "qorvex-device"), "--ports-file", portsFile, "--record", record, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the device emulator did not start: ${output}`)), PATIENCE_MS);
    proc.stdout.on("data", (d) => {
      output += d;
      const ready = output.match(/READY (\S+)/);
      if (ready) {
        clearTimeout(timer);
        resolve(ready[1]);
      }
    });
    proc.stderr.on("data", (d) => (output += d));
    proc.on("error", reject);
    proc.on("exit", (code) => reject(new Error(`the device emulator ended with ${code}: ${output}`)));
  });
  const exited = new Promise((res) => proc.on("exit", res));
  return {
    // The port's path, for a page that opens it by name.
    port,
    portsFile,
    env: { QORVEX_TEST_SERIAL_PORTS: portsFile },
    // Every line the device received so far.
    lines: () => (existsSync(record) ? readFileSync(record, "utf8").split("\n").filter(Boolean) : []),
    // Ends the emulator as an unplugged device: its port leaves the list; the files stay.
    async halt() {
      if (proc.exitCode === null) proc.kill("SIGTERM");
      await exited;
    },
    // Ends the emulator at once: the line hangs up, but its port stays listed.
    kill() {
      if (proc.exitCode === null) proc.kill("SIGKILL");
    },
    async stop() {
      await this.halt();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
