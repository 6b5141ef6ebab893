// The program with a lot of the person's own data: profiles of 100 / 1,000 / 10,000 / 30,000 tasks,
// 10 / 100 / 1,000 notes and 1 / 30 / 365 days of focus sessions and habit days, next to an
// empty set-up profile. The documents are written before the program starts; one start lets
// the program settle them (as any later start finds them), then each measured start is
// driven over the debugging port. Prints medians of: start to first paint and to the window
// shown to the person (both also against the empty profile), the first opening
// of the Tasks, Today, Calendar and Notes pages and the second of the Notes page (click to the
// frame after the page is drawn), scrolling the Tasks page for 120 frames (its long tasks and
// its 95th-percentile frame), one edit (completing the first task on the Tasks page: the longest main-thread task around it
// and the time from the click to the document on disk) and the private memory of the process
// tree: idle, after the edit, settled (30 s later, the garbage left to the engine) and held
// (after a full collection of the page's garbage).
import { existsSync, rmSync, watch } from "node:fs";
import { join } from "node:path";
import { programPath, sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, mainPageStarted, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { storeFolder } from "../../tests/e2e/lib/setup.mjs";
import { JOURNAL, TASKS, IDLE_OPENS, PAGE_READY, completeFirstTask, inOlderForm, openPage, saveInProgramOrder, writeProfile } from "./profiles.mjs";
import { treePrivateKiB } from "../startup/memoryMap.mjs";
import { median } from "../median.mjs";

const runs = Number(process.env.QORVEX_BENCH_RUNS ?? 3);
// QORVEX_BENCH_BASE=BINARY: another build of the program (the base of a change) starts right
// after this one on each profile in each round, so that the two are compared by ratios of
// starts made a moment apart. QORVEX_BENCH_UNTIL=idle ends each start at its idle reading
// (no edit, no settled or held reading, no scroll), for memory alone in a third of the time;
// an older list's start is then read once more, idle again once its rewrite has ended.
const baseProgram = process.env.QORVEX_BENCH_BASE;
const builds = baseProgram ? [{ name: "", path: programPath }, { name: "base", path: baseProgram }] : [{ name: "", path: programPath }];
const untilIdle = process.env.QORVEX_BENCH_UNTIL === "idle";

const allProfiles = [
  { name: "empty", tasks: 0, notes: 0, days: 0 },
  { name: "100 tasks", tasks: 100, notes: 10, days: 1 },
  { name: "1,000 tasks", tasks: 1000, notes: 100, days: 30 },
  { name: "10,000 tasks", tasks: 10000, notes: 1000, days: 365 },
  { name: "30,000 tasks", tasks: 30000, notes: 1000, days: 365 },
  // The same documents as an older version left them: each start finds them so, never settled.
  { name: "10,000, older", tasks: 10000, notes: 1000, days: 365, older: true },
  { name: "30,000, older", tasks: 30000, notes: 1000, days: 365, older: true },
];
// QORVEX_BENCH_PROFILES picks profiles by a part of their names ("10,000" for both seedings of
// 10,000 tasks, "older" for the older seedings alone).
const picked = process.env.QORVEX_BENCH_PROFILES;
const profiles = picked ? allProfiles.filter((p) => p.name === "empty" || p.name.includes(picked)) : allProfiles;

// Scrolls the Tasks page down 150 pixels a frame (back up from its end) for 120 frames and
// resolves to the number of main-thread tasks of 50 ms and more, the longest of them and the
// 95th-percentile time between frames.
const scrollTasks = (page) =>
  page.evaluate(`new Promise((resolve) => {
    const scroller = document.querySelector(".tasks").closest(".h-page-scroll");
    const long = [];
    const observer = new PerformanceObserver((list) => long.push(...list.getEntries().map((e) => e.duration)));
    observer.observe({ type: "longtask" });
    const frames = [];
    let step = 150;
    let last = performance.now();
    const frame = (now) => {
      frames.push(now - last);
      last = now;
      if (frames.length === 120) {
        observer.disconnect();
        const sorted = frames.sort((a, b) => a - b);
        resolve(JSON.stringify({ long: long.length, longest: Math.max(0, ...long), p95: sorted[Math.floor(sorted.length * 0.95)] }));
        return;
      }
      if (scroller.scrollTop + step + scroller.clientHeight > scroller.scrollHeight || scroller.scrollTop + step < 0) step = -step;
      scroller.scrollTop += step;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame((now) => { last = now; requestAnimationFrame(frame); });
  })`);

// The start's steps as the page marks them, in the order they come: the first load, the frame
// drawn, the journal read, its sources' stores started with the pages drawn, the end of the
// start's work, and "ready", reported to the program. The window is shown (the "shown" column)
// once the frame is painted, or at "ready" in a build that waits for it.
const startSteps = ["documents", "rendered", "journal", "stores", "services", "ready"];

// Counts the whole-file writes of the task list and the journal: each lands by a rename
// into the store folder under the document's own name.
function watchWrites(home) {
  const writes = { [TASKS]: 0, [JOURNAL]: 0 };
  const watcher = watch(storeFolder(home), (event, name) => {
    const key = name?.replace(/\.json$/, "");
    if (event === "rename" && key in writes && name === `${key}.json`) writes[key] += 1;
  });
  return { writes, stop: () => watcher.close() };
}

async function measure(display, home, profile, path) {
  const watched = watchWrites(home);
  const program = await startProgram({ display, home, path });
  try {
    const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), 120000);
    const page = await CdpSession.open(target);
    try {
      await page.waitFor(`document.querySelector(".sidebar .nav-row") !== null`, 120000);
      // The first paint with content: the page's first paint alone is its empty background,
      // drawn before the start has read anything.
      await page.waitFor(`performance.getEntriesByName("first-contentful-paint").length > 0`, 120000);
      const paint = JSON.parse(await page.evaluate(
        `JSON.stringify([performance.timeOrigin, performance.getEntriesByName("first-contentful-paint")[0].startTime])`,
      ));
      const firstPaint = Math.round(paint[0] + paint[1] - program.started);
      await page.waitFor(`performance.getEntriesByName("qorvex:services").length > 0 && performance.getEntriesByName("qorvex:ready").length > 0`, 120000);
      const steps = JSON.parse(await page.evaluate(
        `JSON.stringify(Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name.replace(/^qorvex:/, ""), m.startTime])))`,
      ));
      const step = (name) => (steps[name] === undefined ? null : Math.round(paint[0] + steps[name] - program.started));
      const marks = Object.fromEntries(startSteps.map((name) => [name, step(name)]));
      // The window shown to the person: the page asks the program to map it right after this
      // mark; a start that shows it only at the end of its work marks that "ready".
      const shown = step("shown") ?? marks.ready;
      // The start's own work is over before the pages are opened. Its long tasks meanwhile
      // (an older list's rewrite among them) are counted.
      await page.evaluate(`(() => {
        window.__benchQuiet = [];
        window.__benchQuietObserver = new PerformanceObserver((list) => window.__benchQuiet.push(...list.getEntries().map((e) => e.duration)));
        window.__benchQuietObserver.observe({ type: "longtask" });
      })()`);
      await sleep(3000);
      const quiet = JSON.parse(await page.evaluate(
        `(() => { window.__benchQuietObserver.disconnect(); return JSON.stringify({ long: window.__benchQuiet.length, longest: Math.max(0, ...window.__benchQuiet) }); })()`,
      ));
      const opened = {};
      // The program starts on Today: it is opened from the Calendar, the Notes page once
      // more from Today, the Tasks page last, where the edit is made.
      for (const [i, label] of IDLE_OPENS.entries()) {
        const key = IDLE_OPENS.indexOf(label) < i ? `${label} 2nd` : label;
        const ready = PAGE_READY[label];
        opened[key] = Math.round(await openPage(page, label, ready));
        await sleep(500);
      }
      await sleep(1500);
      const { total: idleKiB, written: idleWrittenKiB } = treePrivateKiB(program.proc.pid);
      // An older list's rewrite may still be under way at the idle reading (its steps' texts and
      // messages then count in it): said beside the figures.
      const rewriting = profile.older === true && inOlderForm(home);
      if (untilIdle) {
        // Memory-only starts read an older list's start once more, idle again after its rewrite.
        let rewrittenKiB = null;
        if (rewriting) {
          const deadline = Date.now() + 120000;
          while (inOlderForm(home) && Date.now() < deadline) await sleep(100);
          await sleep(1500);
          rewrittenKiB = treePrivateKiB(program.proc.pid).total;
        }
        return { firstPaint, shown, marks, opened, quiet, idleKiB, idleWrittenKiB, rewriting, rewrittenKiB: rewrittenKiB ?? idleKiB, longest: null, toDisk: null, writes: { tasks: null, journal: null }, scroll: {} };
      }
      let edit = { longest: null, toDisk: null };
      if (profile.tasks > 0) edit = await completeFirstTask(page, home);
      const writes = { tasks: watched.writes[TASKS], journal: watched.writes[JOURNAL] };
      await sleep(2000);
      const afterKiB = treePrivateKiB(program.proc.pid).total;
      // The start's and the edit's garbage is collected by the engine itself once the page is
      // quiet for a while: what the program holds from then on.
      await sleep(30000);
      const settledKiB = treePrivateKiB(program.proc.pid).total;
      // What stays after a full collection of the page's garbage: the memory the data holds.
      await page.send("HeapProfiler.collectGarbage");
      await sleep(1000);
      const { total: heldKiB, written: heldWrittenKiB } = treePrivateKiB(program.proc.pid);
      const scroll = JSON.parse(await scrollTasks(page));
      return { firstPaint, shown, marks, opened, ...edit, writes, quiet, idleKiB, idleWrittenKiB, rewriting, afterKiB, settledKiB, heldKiB, heldWrittenKiB, scroll };
    } finally {
      page.close();
    }
  } finally {
    await program.stop();
    watched.stop();
  }
}

const display = await startDisplay();
// A profile's row, for a build: its results are kept apart from the other build's.
const rowName = (profile, build) => (build.name ? `${profile.name} (${build.name})` : profile.name);
const results = Object.fromEntries(profiles.flatMap((p) => builds.map((b) => [rowName(p, b), []])));
try {
  const homes = profiles.map((profile) => writeProfile(profile));
  // The first start of each profile lets the program settle its documents and write the task
  // list in its own order.
  for (const [i, profile] of profiles.entries()) {
    if (profile.older) continue;
    const program = await startProgram({ display: display.display, home: homes[i] });
    try {
      const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), 120000);
      const page = await CdpSession.open(target);
      await page.waitFor(mainPageStarted, 120000);
      if (profile.tasks > 0) await saveInProgramOrder(page);
      page.close();
      await sleep(5000);
    } finally {
      await program.stop();
    }
    if (profile.tasks > 0 && !existsSync(join(storeFolder(homes[i]), `${TASKS}.json`))) throw new Error("the tasks document went missing");
  }
  for (let r = 0; r < runs; r++) {
    const order = r % 2 === 0 ? profiles : [...profiles].reverse();
    for (const profile of order) {
      const i = profiles.indexOf(profile);
      for (const build of r % 2 === 0 ? builds : [...builds].reverse()) {
        if (profile.older && (r > 0 || build !== builds[0])) {
          rmSync(homes[i], { recursive: true, force: true });
          homes[i] = writeProfile(profile);
        }
        results[rowName(profile, build)].push(await measure(display.display, homes[i], profile, build.path));
      }
    }
  }
  for (const home of homes) rmSync(home, { recursive: true, force: true });
} finally {
  display.stop();
}

const cell = (v, width = 10) => String(v ?? "—").padStart(width);
const rows = profiles.flatMap((profile) => builds.map((build) => ({ profile, build, name: rowName(profile, build) })));
const width = Math.max(14, ...rows.map((row) => row.name.length + 1));
console.log(`the program with a lot of data, median of ${runs} starts each (ms, MiB):`);
console.log(
  `  ${"profile".padEnd(width)}${cell("1st paint")}${cell("Tasks")}${cell("Today")}${cell("Calendar")}${cell("Notes")}${cell("Notes 2nd")}` +
    `${cell("scroll long", 12)}${cell("longest")}${cell("frame p95")}${cell("edit long")}${cell("to disk")}${cell("mem idle")}${cell("after edit", 11)}${cell("settled")}${cell("held")}`,
);
const mib = (kib) => (kib === null ? null : (kib / 1024).toFixed(1));
const rounded = (v) => (v === null ? null : Math.round(v));
for (const { profile, name } of rows) {
  const rs = results[name];
  const m = (pick) => median(rs.map(pick));
  const longest = m((r) => r.longest);
  console.log(
    `  ${name.padEnd(width)}${cell(m((r) => r.firstPaint))}${cell(m((r) => r.opened.Tasks))}${cell(m((r) => r.opened.Today))}` +
      `${cell(m((r) => r.opened.Calendar))}${cell(m((r) => r.opened.Notes))}${cell(m((r) => r.opened["Notes 2nd"]))}` +
      `${cell(m((r) => r.scroll.long ?? null), 12)}${cell(rounded(m((r) => r.scroll.longest ?? null)))}${cell(rounded(m((r) => r.scroll.p95 ?? null)))}` +
      `${cell(profile.tasks === 0 || longest === null ? null : longest === 0 ? "<50" : longest)}${cell(m((r) => r.toDisk))}` +
      `${cell(mib(m((r) => r.idleKiB)))}${cell(mib(m((r) => r.afterKiB ?? null)), 11)}${cell(mib(m((r) => r.settledKiB ?? null)))}${cell(mib(m((r) => r.heldKiB ?? null)))}`,
  );
}
console.log("the start's steps, median ms from the process start:");
console.log(`  ${"profile".padEnd(width)}${cell("1st paint")}${cell("shown")}${startSteps.map((name) => cell(name, 11)).join("")}`);
for (const { name } of rows) {
  const rs = results[name];
  console.log(`  ${name.padEnd(width)}${cell(median(rs.map((r) => r.firstPaint)))}${cell(median(rs.map((r) => r.shown)))}${startSteps.map((step) => cell(median(rs.map((r) => r.marks[step])), 11)).join("")}`);
}
console.log(`whole-file writes from the start until ${untilIdle ? "the idle reading" : "the edit is on disk"} (median; task list + journal):`);
for (const { profile, name } of rows.filter((row) => row.profile.tasks > 0)) {
  const rs = results[name];
  console.log(
    `  ${name.padEnd(width)}${untilIdle ? "—" : `${median(rs.map((r) => r.writes.tasks))} + ${median(rs.map((r) => r.writes.journal))}`}; ` +
      `the 3 s after the first paint: ${median(rs.map((r) => r.quiet.long))} long tasks, longest ${Math.round(median(rs.map((r) => r.quiet.longest)))} ms`,
  );
  void profile;
}
// Memory per task is read against the empty profile of the same build in the same round (the
// two started a minute apart), and the median of those taken; so is its difference from the
// base build's, round by round.
const perTaskRounds = (profile, build, pick, floorPick = pick) => {
  const rs = results[rowName(profile, build)];
  const empty = results[rowName(profiles[0], build)];
  return rs.map((r, i) => {
    const [value, floor] = [pick(r), empty[i] ? floorPick(empty[i]) : null];
    return value === null || value === undefined || floor === null || floor === undefined ? null : ((value - floor) / profile.tasks) * 1.024;
  });
};
const kb = (v) => (v === null ? "—" : v.toFixed(2));
console.log("against the empty profile (memory per task with its notes and days, KB; the median of the rounds):");
for (const { profile, build, name } of rows.filter((row) => row.profile.tasks > 0)) {
  const rs = results[name];
  const empty = results[rowName(profiles[0], build)];
  const paint = median(rs.map((r) => r.firstPaint)) / median(empty.map((r) => r.firstPaint));
  const shown = median(rs.map((r) => r.shown)) / median(empty.map((r) => r.shown));
  const perTask = (pick) => kb(median(perTaskRounds(profile, build, pick)));
  const rounds = perTaskRounds(profile, build, (r) => r.idleKiB).map(kb).join(" ");
  const rewriting = profile.older ? `, the rewrite under way at ${rs.filter((r) => r.rewriting).length} of ${rs.length} idle readings` : "";
  console.log(
    `  ${name.padEnd(width)}first paint ${paint.toFixed(2)}x, window shown ${shown.toFixed(2)}x, memory per task ` +
      `${perTask((r) => r.idleKiB)} KB idle (rounds: ${rounds}), ${perTask((r) => r.settledKiB)} KB settled, ` +
      `${perTask((r) => r.heldKiB)} KB held; of the pages written alone ${perTask((r) => r.idleWrittenKiB)} KB idle, ` +
      `${perTask((r) => r.heldWrittenKiB)} KB held${rewriting}`,
  );
}
// The older seeding against the program's form of the same size, round by round with one build:
// what the older start holds beyond it, without the empty profile's own spread.
for (const older of profiles.filter((p) => p.older)) {
  const own = profiles.find((p) => !p.older && p.tasks === older.tasks);
  if (!own) continue;
  for (const build of builds) {
    const [a, b] = [results[rowName(older, build)], results[rowName(own, build)]];
    const more = a.map((r, i) => (b[i] ? ((r.idleKiB - b[i].idleKiB) / older.tasks) * 1.024 : null));
    console.log(`  ${rowName(older, build).padEnd(width)}idle beyond the program's form, per task (KB): ${more.map(kb).join(" ")}; median ${kb(median(more))}`);
    if (!untilIdle) continue;
    const after = perTaskRounds(older, build, (r) => r.rewrittenKiB, (r) => r.idleKiB);
    console.log(`  ${"".padEnd(width)}idle again once the rewrite has ended, against the empty profile (KB): ${after.map(kb).join(" ")}; median ${kb(median(after))}`);
  }
}
if (baseProgram) {
  console.log("idle memory per task, this build less the base, round by round (KB) and their median:");
  for (const profile of profiles.filter((p) => p.tasks > 0)) {
    const [own, base] = builds.map((build) => perTaskRounds(profile, build, (r) => r.idleKiB));
    const differences = own.map((v, i) => (v === null || base[i] === null ? null : v - base[i]));
    console.log(`  ${profile.name.padEnd(width)}${differences.map(kb).join(" ")}; median ${kb(median(differences))}`);
  }
}
