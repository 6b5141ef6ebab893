// What the window tests need of the desktop around the program: a stand-in tray host, a
// recording URL handler in place of the system browser, window-manager states of a window
// and real pointer input.
import { spawn, execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { programPath, sleep } from "./program.mjs";
import { PATIENCE_MS } from "./patience.mjs";

const trayHostPath = process.env.QORVEX_TRAY_HOST ?? join(dirname(programPath), "tests", "qorvex-fake-tray-host");

// Starts the stand-in tray host on `display`; resolves once it owns the tray selection.
export async function startTrayHost(display) {
  const proc = spawn(trayHostPath, [], { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the tray host did not start: ${output}`)), PATIENCE_MS);
    const take = (d) => {
      output += d;
      if (output.includes("READY")) {
        clearTimeout(timer);
        resolve();
      }
    };
    proc.stdout.on("data", take);
    proc.stderr.on("data", (d) => (output += d));
    proc.on("error", (e) => reject(e));
    proc.on("exit", (code) => reject(new Error(`the tray host ended with ${code}: ${output}`)));
  });
  const exited = new Promise((res) => proc.on("exit", res));
  return {
    async stop() {
      if (proc.exitCode === null) proc.kill("SIGTERM");
      await exited;
    },
  };
}

// A folder with an "xdg-open" that records each address it is given, one per line: put
// `env` into the program's environment and read `opened()`.
export function recordingUrlHandler() {
  const dir = mkdtempSync(join(tmpdir(), "qorvex-opener-"));
  const record = join(dir, "opened.txt");
  writeFileSync(record, "");
  const script = join(dir, "xdg-open");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o755);
  return {
    env: { PATH: `${dir}:${process.env.PATH}` },
    opened: () => readFileSync(record, "utf8").split("\n").filter(Boolean),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

function x11Tool(display, cmd, args) {
  return execFileSync(cmd, args, { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "pipe", "pipe"] })
    .toString()
    .trim();
}

// The ICCCM state of a window: "Normal", "Iconic", "Withdrawn", or null when the window
// manager never gave it one.
export function windowManagerState(display, id) {
  const out = x11Tool(display, "xprop", ["-id", id, "WM_STATE"]);
  return out.match(/window state: (\w+)/)?.[1] ?? null;
}

// The EWMH state atoms of a window ("_NET_WM_STATE_MAXIMIZED_VERT", ...).
export function windowStateAtoms(display, id) {
  const out = x11Tool(display, "xprop", ["-id", id, "_NET_WM_STATE"]);
  return out.includes("=") ? out.split("=")[1].split(",").map((s) => s.trim()) : [];
}

// Runs xdotool with `args`; a failure throws.
export function xdotool(display, ...args) {
  return x11Tool(display, "xdotool", args.map(String));
}

// Waits until `check()` returns something truthy; returns it.
export async function until(check, what, timeoutMs = PATIENCE_MS) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`${what} did not happen within ${timeoutMs} ms (last: ${JSON.stringify(last)})`);
}

// A trusted left click at a point of the page, as a user's (it carries a user gesture).
export async function clickInPage(session, x, y) {
  for (const type of ["mousePressed", "mouseReleased"]) {
    await session.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
  }
}
