import { spawn } from "node:child_process";
import { join } from "node:path";
import { buildPath } from "../../tests/e2e/lib/program.mjs";

// The floor and the window watcher come from the tests' build (BUILD, else the program's
// folder), or from QORVEX_BENCH_BUILD when the program measured is another build.
const helpers = join(process.env.QORVEX_BENCH_BUILD ?? buildPath, "bench/startup");
export const floorPath = join(helpers, "floor/startup-floor");
const watchPath = join(helpers, "window-watch");

// Follows the window titled `title` with window-watch; resolves to the system-clock times
// at which it became viewable and first showed drawn content.
export function watchWindow(display, title) {
  const watcher = spawn(watchPath, [title, "30000"], { env: { ...process.env, DISPLAY: display } });
  let out = "";
  let err = "";
  watcher.stdout.on("data", (d) => (out += d));
  watcher.stderr.on("data", (d) => (err += d));
  return new Promise((resolve, reject) => {
    watcher.on("error", reject);
    watcher.on("exit", (code) => {
      const at = (name) => Number(out.match(new RegExp(`^${name} (\\d+)$`, "m"))?.[1]);
      if (code !== 0) reject(new Error(`window "${title}" not seen to the end (${err.trim() || out.trim() || code})`));
      else resolve({ viewable: at("viewable"), painted: at("painted"), firstPicture: out.match(/^first-picture (\S+)$/m)?.[1] });
    });
  });
}

