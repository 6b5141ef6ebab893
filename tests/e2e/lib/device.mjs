// The emulated device for tests of the real program: a pseudo-terminal that the program
// lists as a Qorvex port, recording every line it receives.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { programPath } from "./program.mjs";

export const emulatorPath =
  process.env.QORVEX_DEVICE_EMULATOR ?? join(dirname(programPath), "tests", "tools", "device-emulator", "qorvex-device-emulator");

// Resolves once the port exists. `env` goes into the program's environment.
export async function startDevice(args = []) {
  const dir = mkdtempSync(join(tmpdir(), "qorvex-device-"));
  const portsFile = join(dir, "ports.json");
  const record = join(dir, "lines.txt");
  const proc = spawn(emulatorPath, ["--link", join(dir, "device"), "--ports-file", portsFile, "--record", record, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the device emulator did not start: ${output}`)), 10000);
    proc.stdout.on("data", (d) => {
      output += d;
      if (output.includes("READY")) {
        clearTimeout(timer);
        resolve();
      }
    });
    proc.stderr.on("data", (d) => (output += d));
    proc.on("error", reject);
    proc.on("exit", (code) => reject(new Error(`the device emulator ended with ${code}: ${output}`)));
  });
  const exited = new Promise((res) => proc.on("exit", res));
  return {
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
