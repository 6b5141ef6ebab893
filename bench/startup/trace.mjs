// Where a cold start's page time goes, by the engine's own trace: one start of the program
// traced to the page's "ready" mark. Prints when each script and style sheet of the start was
// asked for, answered and done with, and for each step between the page's marks how long it
// took, how much of it the page's thread was busy, and with what: compiling each script,
// running modules, style, layout (and within it the waits for text faces asked of the program's
// process), garbage collection, the loader's work on each file asked for, and the rest; then the
// same from the first task to the frame shown, all told, beside how many files were asked for
// before it. profile.mjs says which of the page's own functions ran; this says what the engine
// did around them. A task that runs over a mark counts in the step where it began, so a step
// can be busier than it is long and the next one idle.
//
// The page's renderer is held at its start until the trace is asked for (the engine's
// --renderer-startup-dialog switch), but the renderer joins the trace only a moment after it
// is let go: the page's first requests (the page and its entry) and the first tens of ms can
// be missing. Times are from the page's first traced task. Tracing slows the page a little:
// read the shares, not the absolute times.
//
//   QORVEX_TRACE_HOME=new|set-up (default new): the setup's first screen, or a set-up home
//   QORVEX_TRACE_OUT=FILE: also writes the trace, for the DevTools' performance panel
//   QORVEX_TRACE_CATEGORIES=a,b: more of the engine's trace categories ("v8", "blink"), for
//   the written trace; they slow the page more
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { programPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { until as untilWithin } from "../../tests/e2e/lib/desktop.mjs";
import { CdpSession, listTargets } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";
import { startTracing } from "./tracing.mjs";

const setUp = process.env.QORVEX_TRACE_HOME === "set-up";
const outFile = process.env.QORVEX_TRACE_OUT;
const patienceMs = 30000;
const until = (what, test) => untilWithin(test, what, patienceMs);
// Heavier categories (the script engine's own) slow the held page so much that it stalls.
// "fonts" is light: a few events per text face, which say how long layout waited for faces.
const categories = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing", "loading", "toplevel", "fonts",
  ...(process.env.QORVEX_TRACE_CATEGORIES ?? "").split(",").filter(Boolean)];

async function traceStart(display) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-trace-home-"));
  if (setUp) completeSetup(home);
  const program = await startProgram({
    display,
    home,
    path: programPath,
    env: { QTWEBENGINE_CHROMIUM_FLAGS: "--renderer-startup-dialog" },
  });
  try {
    const renderer = await until("the page's renderer waiting", () =>
      Number(program.output().match(/Renderer \((\d+)\) paused/)?.[1]),
    );
    const version = await until("the engine's DevTools", async () => {
      try {
        return await (await fetch(`http://127.0.0.1:${program.debugPort}/json/version`)).json();
      } catch {
        return null;  // not listening yet
      }
    });
    const browser = await CdpSession.open({ webSocketDebuggerUrl: version.webSocketDebuggerUrl });
    let events;
    let pageMarks;
    try {
      const stopTracing = await startTracing(browser, categories);
      await sleep(100);
      process.kill(renderer, "SIGUSR1");
      const target = await until("the page's target", async () =>
        (await listTargets(program.debugPort).catch(() => [])).find((t) => t.type === "page"),
      );
      const page = await CdpSession.open(target);
      try {
        await page.waitFor(`performance.getEntriesByName("qorvex:ready").length > 0`, patienceMs);
        pageMarks = JSON.parse(
          await page.evaluate(`JSON.stringify(performance.getEntriesByType("mark").map((m) => [m.name.replace(/^qorvex:/, ""), m.startTime]))`),
        );
      } finally {
        page.close();
      }
      events = await stopTracing();
    } finally {
      browser.close();
    }
    return { events, pageMarks, rendererPid: renderer };
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const display = await startDisplay();
let traced;
try {
  traced = await traceStart(display.display);
} finally {
  display.stop();
}
const { events, pageMarks, rendererPid } = traced;
if (outFile) writeFileSync(outFile, JSON.stringify({ traceEvents: events }));

// The page's thread, and the trace's clock tied to the page's by the "boot" mark.
const threadNames = new Map(
  events.filter((e) => e.ph === "M" && e.name === "thread_name").map((e) => [`${e.pid}/${e.tid}`, e.args.name]),
);
const onPage = (e) => e.pid === rendererPid && threadNames.get(`${e.pid}/${e.tid}`) === "CrRendererMain";
const bootMark = events.find((e) => onPage(e) && e.name === "qorvex:boot");
if (!bootMark) throw new Error("the trace holds no boot mark of the page");
const bootAt = Object.fromEntries(pageMarks).boot;
const pageMs = (ts) => (ts - bootMark.ts) / 1000 + bootAt;
const tasks = events.filter((e) => onPage(e) && e.ph === "X" && e.name === "ThreadControllerImpl::RunTask");
const firstTask = Math.min(...tasks.map((e) => pageMs(e.ts)));
const since = (ms) => (ms - firstTask).toFixed(0).padStart(6);
const fileOf = (url) => String(url ?? "").replace(/^.*\//, "");

console.log(`one cold start on a ${setUp ? "set-up" : "new"} home, traced (ms since the page's first traced task):`);
const requests = new Map();
for (const e of events) {
  const data = e.args?.data;
  if (!data?.requestId) continue;
  const request = requests.get(data.requestId) ?? {};
  if (e.name === "ResourceSendRequest") Object.assign(request, { url: data.url, asked: pageMs(e.ts) });
  if (e.name === "ResourceReceiveResponse") request.answered = pageMs(e.ts);
  if (e.name === "ResourceFinish") request.done = pageMs(e.ts);
  requests.set(data.requestId, request);
}
const readyAt = Object.fromEntries(pageMarks).ready;
const shownAt = Object.fromEntries(pageMarks).shown;
const files = [...requests.values()].filter((r) => r.url && /\.(js|css)$/.test(r.url) && r.asked < readyAt).sort((a, b) => a.asked - b.asked);
console.log(`  scripts and style sheets until ready (${files.filter((r) => r.asked < shownAt).length} asked before the frame was shown): asked, answered, done with`);
for (const r of files) {
  console.log(`    ${since(r.asked)}${since(r.answered ?? NaN)}${since(r.done ?? NaN)}  ${fileOf(r.url)}`);
}

// Each event's own time, its children's taken out, under a name that says what it was.
function kindOf(e) {
  if (e.name === "v8.compileModule" || e.name === "v8.compile") return `compile ${fileOf(e.args?.fileName ?? e.args?.data?.url)}`;
  if (e.name === "v8.evaluateModule" || e.name === "EvaluateScript") return "run modules";
  if (e.name === "FunctionCall" || e.name === "TimerFire" || e.name === "FireAnimationFrame" || e.name === "FireIdleCallback" || e.name === "EventDispatch") return "script";
  if (e.name === "UpdateLayoutTree" || e.name === "ParseAuthorStyleSheet") return "style";
  if (e.name === "Layout") return "layout";
  // A text face the page's thread asks the program's process for and waits on (its file, its
  // settings at one size and weight): one round trip per face and per size, however little text.
  if (/^(FontServiceThread|WebSandboxSupportLinux|FontLoader)::/.test(e.name)) return "text faces asked for";
  // Shaping and the engine's own face cache, around the round trips above.
  if (e.name === "NGInlineNode::ShapeText" || e.name === "FontCache::GetFontPlatformData") return "layout";
  if (e.name === "Paint" || e.name === "CompositeLayers" || e.name === "UpdateLayerTree" || e.name === "PrePaint") return "paint";
  if (e.name.includes("GC")) return "garbage collection";
  // Each file the page asks for costs its thread a few tasks of the loader's own (starting the
  // request, taking in the answer and its body, ending it), about a millisecond a file.
  if (/^(WebURLLoader|WebResourceRequestSender|ThrottlingURLLoader|MojoURLLoaderClient)::/.test(e.name)) return "loading files";
  return "other";
}
const spans = events.filter((e) => onPage(e) && e.ph === "X").sort((a, b) => a.ts - b.ts || b.dur - a.dur);
const ownTime = [];
const stack = [];
for (const e of spans) {
  while (stack.length && stack.at(-1).end <= e.ts) stack.pop();
  const entry = { at: pageMs(e.ts), kind: kindOf(e), own: (e.dur ?? 0) / 1000 };
  if (stack.length) stack.at(-1).entry.own -= entry.own;
  ownTime.push(entry);
  stack.push({ end: e.ts + (e.dur ?? 0), entry });
}
const steps = [["first task", firstTask], ...pageMarks.filter(([, at]) => at <= readyAt).sort((a, b) => a[1] - b[1])];
console.log("  the page's thread, step by step: length, busy, and the largest parts");
if (shownAt !== undefined) steps.push(["first task", firstTask], ["shown, all told", shownAt]);
for (let i = 1; i < steps.length; i++) {
  const [from, fromAt] = steps[i - 1];
  const [to, toAt] = steps[i];
  if (toAt < fromAt) continue;
  const kinds = new Map();
  let busy = 0;
  for (const { at, kind, own } of ownTime) {
    if (at < fromAt || at >= toAt) continue;
    busy += own;
    kinds.set(kind, (kinds.get(kind) ?? 0) + own);
  }
  const parts = [...kinds].sort((a, b) => b[1] - a[1]).filter(([, ms]) => ms >= 1).slice(0, 5);
  console.log(
    `    ${`${from} → ${to}`.padEnd(28)}${(toAt - fromAt).toFixed(0).padStart(6)} ms, busy ${busy.toFixed(0).padStart(4)}: ` +
      parts.map(([kind, ms]) => `${kind} ${ms.toFixed(0)}`).join(", "),
  );
}
