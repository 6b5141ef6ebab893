// Where a cold start's page time goes: one start of the program with the main page's thread
// sampled from its first script to the "ready" mark, and the samples summed per start step
// (navigation, boot, start, ... ready) into what the thread did: the engine's own work
// (compiling scripts, style, layout: the profiler's "(program)"), garbage collection, and the
// script of each chunk. Start-up figures (bench/startup/startup.mjs) say how long each step
// took; this says what the step was made of.
//
// The page's renderer is held at its start until the profiler is attached (the engine's
// --renderer-startup-dialog switch), so nothing before the page's first script is missed.
// The held renderer starts later than in an ordinary start; the steps are timed from the
// page's navigation, which follows it. The sampling itself slows the page a little, most of
// all in long stretches of compiling, so read the shares, not the absolute times.
//
//   QORVEX_PROFILE_HOME=new|set-up (default new): the setup's first screen, or a set-up home
//   QORVEX_PROFILE_OUT=FILE: also writes the profile, for the DevTools' performance panel
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { programPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { until as untilWithin } from "../../tests/e2e/lib/desktop.mjs";
import { CdpSession, listTargets } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";

const setUp = process.env.QORVEX_PROFILE_HOME === "set-up";
const outFile = process.env.QORVEX_PROFILE_OUT;
// 250 µs: finer sampling costs the page noticeably more while it compiles.
const samplingMicros = 250;
const patienceMs = 30000;
const until = (what, test) => untilWithin(test, what, patienceMs);


// A function the page runs once the profile is taken, named so that its samples can be found:
// its start in the page's clock ties the profile's clock to the page's marks.
const anchorName = "qorvexProfileAnchor";
const anchorScript = `(function ${anchorName}() {
  const at = performance.now();
  while (performance.now() - at < 5) {}
  return at;
})()`;

async function profileStart(display) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-profile-home-"));
  if (setUp) completeSetup(home);
  const program = await startProgram({
    display,
    path: programPath,
    home,
    env: { QTWEBENGINE_CHROMIUM_FLAGS: "--renderer-startup-dialog" },
  });
  try {
    const renderer = await until("the page's renderer waiting", () =>
      Number(program.output().match(/Renderer \((\d+)\) paused/)?.[1]),
    );
    const target = await until("the page's target", async () =>
      (await listTargets(program.debugPort).catch(() => [])).find((t) => t.type === "page"),
    );
    const page = await CdpSession.open(target);
    try {
      // Sent while the renderer is held: they reach it before its first script runs.
      const attached = Promise.all([
        page.send("Profiler.enable"),
        page.send("Profiler.setSamplingInterval", { interval: samplingMicros }),
        page.send("Profiler.start"),
      ]);
      await sleep(100);
      process.kill(renderer, "SIGUSR1");
      await attached;
      await page.waitFor(`performance.getEntriesByName("qorvex:ready").length > 0`, patienceMs);
      const anchorAt = await page.evaluate(anchorScript);
      const { profile } = await page.send("Profiler.stop");
      const marks = JSON.parse(
        await page.evaluate(`JSON.stringify(performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]))`),
      );
      return { profile, anchorAt, marks: Object.fromEntries(marks.map(([name, at]) => [name.replace(/^qorvex:/, ""), at])) };
    } finally {
      page.close();
    }
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

// What a sample's function counts as: the engine's own work, garbage collection, or the
// script of the chunk the function came from (its name without the content hash).
function kindOf(frame) {
  if (frame.functionName === "(program)") return "engine: compile, style, layout";
  if (frame.functionName === "(garbage collector)") return "garbage collection";
  if (!frame.url) return `built-in: ${frame.functionName}`;
  const file = frame.url.replace(/^.*\//, "");
  return frame.url.startsWith("userscript:") ? "window script" : `script: ${file}`;
}

// The samples as [time in the page's clock (ms), sampled node, how long it stands for (ms)].
function samplesOf(profile, anchorAt) {
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const times = [];
  let t = profile.startTime;
  for (const delta of profile.timeDeltas) times.push((t += delta));
  const anchorIds = new Set(profile.nodes.filter((n) => n.callFrame.functionName === anchorName).map((n) => n.id));
  const first = profile.samples.findIndex((id) => anchorIds.has(id));
  if (first < 0) throw new Error("the profile holds no sample of the anchor");
  const shift = times[first] / 1000 - anchorAt;
  return profile.samples.map((id, i) => [times[i] / 1000 - shift, nodes.get(id), ((times[i + 1] ?? times[i]) - times[i]) / 1000]);
}

const display = await startDisplay();
let result;
try {
  result = await profileStart(display.display);
} finally {
  display.stop();
}
const { profile, anchorAt, marks } = result;
if (outFile) writeFileSync(outFile, JSON.stringify(profile));

const samples = samplesOf(profile, anchorAt);
// The start's steps in the order the page reached them, up to "ready": a set-up home draws its
// frame before the stores start, a resumed setup after.
const bounds = [["navigation", 0], ...Object.entries(marks).filter(([, at]) => at <= marks.ready).sort((a, b) => a[1] - b[1])];
console.log(`one cold start on a ${setUp ? "set-up" : "new"} home, the main page's thread (ms since navigation):`);
for (let i = 1; i < bounds.length; i++) {
  const [from, fromAt] = bounds[i - 1];
  const [to, toAt] = bounds[i];
  const kinds = new Map();
  let busy = 0;
  for (const [at, node, ms] of samples) {
    if (at < fromAt || at >= toAt || node.callFrame.functionName === "(idle)") continue;
    busy += ms;
    const kind = kindOf(node.callFrame);
    kinds.set(kind, (kinds.get(kind) ?? 0) + ms);
  }
  const parts = [...kinds].sort((a, b) => b[1] - a[1]).slice(0, 4);
  console.log(
    `  ${`${from} → ${to}`.padEnd(26)}${(toAt - fromAt).toFixed(0).padStart(6)} ms, busy ${busy.toFixed(0).padStart(4)}: ` +
      parts.map(([kind, ms]) => `${kind} ${ms.toFixed(0)}`).join(", "),
  );
}
