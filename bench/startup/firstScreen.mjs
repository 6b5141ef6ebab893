// What the window's first frame is made of, on a new home (the setup's first screen) and on a
// set-up home: the page read over DevTools as soon as it reports its frame shown. Prints how
// many elements the document holds and how many of them draw nothing (hidden, closed, not yet
// needed), the text styles the screen lays out (each size and weight of a family is a face the
// page's process asks the program's process for, one round trip each, before its first layout
// ends), the animations running, the style sheets and their rules, and the time the same
// screen's style and layout take again once its faces are known (the median of a few
// rebuilds): what is left of the first frame's style and layout when the faces are taken out.
// trace.mjs says how long the first frame waited for the faces. The reading comes a moment
// after the report: "read after" says whether the rest of the start had come by then.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { programPath, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { completeSetup } from "../../tests/e2e/lib/setup.mjs";

const rebuilds = 7;
const census = `JSON.stringify((() => {
  const elements = [...document.body.querySelectorAll("*")];
  const undrawn = elements.filter((e) => e.getClientRects().length === 0);
  // An undrawn element under another undrawn one is counted with its topmost undrawn ancestor.
  const undrawnTops = undrawn.filter((e) => !undrawn.includes(e.parentElement));
  const name = (e) => e.tagName.toLowerCase() + (String(e.className?.baseVal ?? e.className ?? "").trim() ? "." + String(e.className?.baseVal ?? e.className).trim().split(/\\s+/)[0] : "");
  const styles = new Map();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const e = node.parentElement;
    if (!node.data.trim() || !e || e.getClientRects().length === 0) continue;
    const s = getComputedStyle(e);
    const key = s.fontSize + " " + s.fontWeight + (s.fontStyle === "normal" ? "" : " " + s.fontStyle) + ", " + s.fontFamily.split(",")[0];
    const entry = styles.get(key) ?? { texts: 0, sample: name(e) };
    entry.texts++;
    styles.set(key, entry);
  }
  const animations = document.getAnimations().map((a) => (a.animationName ?? a.transitionProperty ?? "animation") + " on " + name(a.effect?.target ?? document.body));
  const sheets = [...document.styleSheets].map((s) => [String(s.href ?? "inline").replace(/^.*\\//, ""), s.cssRules.length]);
  const rest = performance.getEntriesByName("qorvex:rest").length > 0;
  // The screen's style, layout tree and layout made again from nothing, its faces known.
  const root = document.getElementById("root");
  const times = [];
  for (let i = 0; i < ${rebuilds}; i++) {
    root.style.display = "none";
    void document.body.offsetWidth;
    root.style.display = "";
    const t0 = performance.now();
    void document.body.offsetWidth;
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return {
    elements: elements.length,
    undrawn: undrawn.length,
    undrawnTops: undrawnTops.map((e) => name(e) + " (" + e.querySelectorAll("*").length + " inside)"),
    styles: [...styles].map(([key, v]) => [key, v.texts, v.sample]),
    animations,
    sheets,
    rest,
    again: times[Math.floor(times.length / 2)],
  };
})())`;

async function firstScreen(display, setUp) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-bench-home-"));
  if (setUp) completeSetup(home);
  const program = await startProgram({ display, home, path: programPath });
  try {
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), 30000);
    const page = await CdpSession.open(target);
    try {
      await page.waitFor(`performance.getEntriesByName("qorvex:shown").length > 0`, 20000);
      return JSON.parse(await page.evaluate(census));
    } finally {
      page.close();
    }
  } finally {
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const display = await startDisplay();
try {
  for (const [label, setUp] of [["new home", false], ["set-up home", true]]) {
    const c = await firstScreen(display.display, setUp);
    console.log(`${label}: the first frame's document, read once the page reported it shown (read after the rest of the start came: ${c.rest ? "yes" : "no"})`);
    console.log(`  elements in the body ${c.elements}, drawing nothing ${c.undrawn}${c.undrawnTops.length ? ": " + c.undrawnTops.join(", ") : ""}`);
    console.log(`  text styles laid out (${c.styles.length}): size weight, family; texts; first element`);
    for (const [key, texts, sample] of c.styles) console.log(`    ${key.padEnd(36)}${String(texts).padStart(4)}  ${sample}`);
    console.log(`  animations running: ${c.animations.length ? c.animations.join(", ") : "none"}`);
    console.log(`  style sheets (rules): ${c.sheets.map(([file, rules]) => `${file} ${rules}`).join(", ")}`);
    console.log(`  its style and layout made again, its faces known: ${c.again.toFixed(1)} ms (median of ${rebuilds})`);
  }
} finally {
  display.stop();
}
