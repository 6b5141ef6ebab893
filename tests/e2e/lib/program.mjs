// Starts the built program on a private virtual display with a private home folder, and
// gives tests the means to look at it: X11 window queries and the pages over DevTools.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import net from "node:net";
import { PATIENCE_MS } from "./patience.mjs";

export const repoRoot = resolve(new URL("../../..", import.meta.url).pathname);
export const programPath = process.env.QORVEX_PROGRAM ?? join(repoRoot, "build", "qorvex");
// The build the helpers come from (the device emulator, the test-key program): BUILD, else
// the program's own.
export const buildPath = process.env.BUILD ?? dirname(programPath);

export function freePort() {
  return new Promise((res, rej) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
    srv.on("error", rej);
  });
}

// A virtual display; with `windowManager` an openbox session runs on it, so windows get
// the close requests, focus and placement a desktop gives them.
export async function startDisplay({ windowManager = false } = {}) {
  for (let n = 90 + Math.floor(Math.random() * 400); ; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const proc = spawn("Xvfb", [`:${n}`, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], { stdio: "ignore" });
    const display = `:${n}`;
    const deadline = Date.now() + PATIENCE_MS;
    while (Date.now() < deadline) {
      if (existsSync(`/tmp/.X11-unix/X${n}`)) {
        let wm = null;
        if (windowManager) {
          wm = spawn("openbox", ["--sm-disable"], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
          await waitForWindowManager(display);
        }
        return {
          display,
          stop: () => {
            wm?.kill("SIGTERM");
            proc.kill("SIGTERM");
          },
        };
      }
      await sleep(50);
    }
    proc.kill("SIGKILL");
    throw new Error("Xvfb did not start");
  }
}

async function waitForWindowManager(display) {
  const deadline = Date.now() + PATIENCE_MS;
  let last = "";
  while (Date.now() < deadline) {
    try {
      if (x11(display, "wmctrl", ["-m"]).includes("Name:")) return;
    } catch (e) {
      last = e.message;  // no window manager yet
    }
    await sleep(100);
  }
  throw new Error(`the window manager did not start: ${last}`);
}

// Asks the window manager to close the window titled `title`, as its close button does.
export function closeByWindowManager(display, title) {
  x11(display, "wmctrl", ["-c", title]);
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Starts the program (or, with `path`, another program under the same conditions).
export async function startProgram({ display, args = [], env = {}, home, path = programPath } = {}) {
  const ownHome = home ?? mkdtempSync(join(tmpdir(), "qorvex-home-"));
  const debugPort = await freePort();
  const started = Date.now();
  const proc = spawn(path, args, {
    env: {
      ...process.env,
      DISPLAY: display,
      HOME: ownHome,
      XDG_CONFIG_HOME: join(ownHome, ".config"),
      XDG_DATA_HOME: join(ownHome, ".local/share"),
      XDG_RUNTIME_DIR: ownHome,
      QTWEBENGINE_DISABLE_SANDBOX: "1",
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
      QT_QPA_PLATFORM: "xcb",
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  proc.stdout.on("data", (d) => (output += d));
  proc.stderr.on("data", (d) => (output += d));
  const exited = new Promise((res) => proc.on("exit", (code, signal) => res({ code, signal })));
  return {
    proc,
    home: ownHome,
    debugPort,
    started,
    exited,
    // Resolves to {code, signal} once the process ends; rejects after `timeoutMs`.
    exitedWithin(timeoutMs, what = "the program") {
      let timer;
      const late = new Promise((_, rej) => {
        timer = setTimeout(() => rej(new Error(`${what} did not exit within ${timeoutMs} ms`)), timeoutMs);
      });
      return Promise.race([exited, late]).finally(() => clearTimeout(timer));
    },
    output: () => output,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        proc.kill("SIGTERM");
        const timer = setTimeout(() => proc.kill("SIGKILL"), 5000);
        await exited;
        clearTimeout(timer);
      }
      if (!home) rmSync(ownHome, { recursive: true, force: true });
    },
  };
}

// Runs an X11 tool against `display` and returns what it printed. A tool that fails throws
// with what it said; with `noMatchOk` a search that found nothing (exit 1, silent) gives "".
function x11(display, cmd, args, { noMatchOk = false } = {}) {
  const run = spawnSync(cmd, args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8", timeout: PATIENCE_MS });
  if (run.error) throw new Error(`${cmd} did not run: ${run.error.message}`);
  const out = run.stdout.trim();
  const err = run.stderr.trim();
  if (run.status === 0) return out;
  if (noMatchOk && run.status === 1 && !out && !err) return "";
  throw new Error(`${cmd} ${args.join(" ")} failed (${run.status ?? run.signal}): ${err || out || "no output"}`);
}

// A window that goes away while xdotool walks the tree (BadWindow) is no answer: the search
// runs again.
function searchWindows(display, args) {
  for (let attempt = 1; ; attempt++) {
    try {
      const out = x11(display, "xdotool", ["search", ...args], { noMatchOk: true });
      return out ? out.split("\n").filter(Boolean) : [];
    } catch (error) {
      if (attempt >= 5 || !String(error.message).includes("BadWindow")) throw error;
    }
  }
}

// Ids of the visible top-level windows whose title is exactly `title`.
export function visibleWindows(display, title) {
  return searchWindows(display, ["--onlyvisible", "--name", `^${title}$`]);
}

// Ids of the windows whose title is exactly `title`, mapped or not. The toolkit's helper
// windows that carry the title too (tiny, without a WM_CLASS) are left out.
export function windowsNamed(display, title) {
  return searchWindows(display, ["--name", `^${title}$`]).filter((id) => {
    try {
      return !x11(display, "xprop", ["-id", id, "WM_CLASS"]).includes("not found");
    } catch (error) {
      // The window went away since the search: it is not one of them.
      if (String(error.message).includes("BadWindow")) return false;
      throw error;
    }
  });
}

// "IsViewable", "IsUnMapped" or "IsUnviewable" (mapped inside an unmapped parent).
export function mapState(display, id) {
  const state = x11(display, "xwininfo", ["-id", id]).match(/Map State: (\w+)/)?.[1];
  if (!state) throw new Error(`xwininfo gave no map state for window ${id}`);
  return state;
}

// Polls `find` for window ids until it gives one; returns the first.
async function firstWindow(find, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const ids = find();
    if (ids.length) return ids[0];
    await sleep(50);
  }
  throw new Error(`no ${what} within ${timeoutMs} ms`);
}

// Waits until a window titled `title` exists, mapped or not; returns its id.
export function waitForWindow(display, title, timeoutMs = PATIENCE_MS) {
  return firstWindow(() => windowsNamed(display, title), `window "${title}", mapped or not,`, timeoutMs);
}

export function waitForVisibleWindow(display, title, timeoutMs = PATIENCE_MS) {
  return firstWindow(() => visibleWindows(display, title), `visible window "${title}"`, timeoutMs);
}

export function windowGeometry(display, id) {
  const out = x11(display, "xdotool", ["getwindowgeometry", "--shell", id]);
  const get = (k) => Number(out.match(new RegExp(`${k}=(\\d+)`))?.[1]);
  return { x: get("X"), y: get("Y"), width: get("WIDTH"), height: get("HEIGHT") };
}

// The bits per pixel of the window's visual: 32 when it has an alpha channel.
export function windowDepth(display, id) {
  return Number(x11(display, "xwininfo", ["-id", id]).match(/Depth:\s+(\d+)/)?.[1]);
}

export function windowMinimumSize(display, id) {
  const out = x11(display, "xprop", ["-id", id, "WM_NORMAL_HINTS"]);
  const m = out.match(/minimum size: (\d+) by (\d+)/);
  return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
}

export function screenshot(display, file) {
  x11(display, "import", ["-window", "root", file]);
}
