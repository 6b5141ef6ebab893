// The profiles the benchmarks start the program with (a planner's year of tasks, notes and
// focus days, written before the program starts) and what they read of a running program.
import { mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { completeSetup, storeFolder } from "../../tests/e2e/lib/setup.mjs";
import { sleep, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, mainPageStarted, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { personClick } from "../startup/personClick.mjs";
import { findPageObject, isDocumentClient } from "../../tests/e2e/lib/firmware.mjs";

const DAY = 86400000;
export const TASKS = "qorvex.native.tasks.v1";
export const JOURNAL = "qorvex.native.moments.history.v1";
const FOCUS_HISTORY = "qorvex.native.focus.history.v1";

// A task list as an older version wrote it: its own order of the list and of each record's
// fields, and no device titles yet.
function olderTaskDocument(tasks) {
  return tasks
    .map(({ deviceDisplayTitle, displayTitle, ...task }) => Object.fromEntries(Object.entries(task).reverse()))
    .reverse();
}

// Whether the task list on disk is still as an older version wrote it (each task's fields in
// another order, its sort order first): the program rewrites it after the start.
export const inOlderForm = (home) => readFileSync(join(storeFolder(home), `${TASKS}.json`), "utf8").includes('{"sortOrder":');

function startOfToday() {
  const d = new Date();
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

// A planner's year: the tasks spread over the past year and the next weeks, most past ones
// done, a few left open (overdue), some unscheduled.
function taskDocument(count) {
  const today = startOfToday();
  const tasks = [];
  for (let i = 0; i < count; i++) {
    const offset = Math.round((i / Math.max(1, count)) * 400) - 365;
    const unscheduled = i % 50 === 7;
    const plannedDate = unscheduled ? null : today + offset * DAY;
    const done = !unscheduled && offset < 0 && i % 10 !== 3;
    const created = today + (offset - 3) * DAY;
    tasks.push({
      id: `bench-task-${i}`,
      title: `Task ${i}`,
      deviceDisplayTitle: `Task ${i}`,
      displayTitle: `Task ${i}`,
      displayTitleManuallyEdited: false,
      focusDurationSec: 1500,
      plannedDate,
      plannedTime: i % 4 === 0 && plannedDate !== null ? plannedDate + 9 * 3600000 + (i % 8) * 1800000 : null,
      tag: "Deep Work",
      status: done ? "completed" : "open",
      priority: ["low", "normal", "high"][i % 3],
      focusedSeconds: done ? 1500 : 0,
      focusSessionCount: done ? 1 : 0,
      lastFocusedAt: null,
      subtasks: [],
      isCompleted: done,
      createdAt: created,
      updatedAt: created,
      completedAt: done ? plannedDate + 17 * 3600000 : null,
      sortOrder: i,
    });
  }
  return tasks;
}

function noteDocument(count) {
  const notes = [];
  for (let i = 0; i < count; i++) {
    notes.push({
      id: `bench-note-${i}`,
      title: `Note ${i}`,
      body: `The body of note ${i}.\nA second line with a few more words in it.`,
      backgroundHex: "#1F1F1D",
      textHex: "#F4F2ED",
      fontSize: "medium",
      alignment: "leading",
      isFavorite: i % 9 === 0,
      isPinnedToDevice: false,
      lastShownAt: null,
      createdAt: Date.now() - i * 3600000,
      updatedAt: Date.now() - i * 3600000,
      templateId: null,
    });
  }
  return { notes, pinnedNote: null };
}

// Four focus sessions a day and one observed habit day, in the moments journal; the focus
// history keeps its own latest sessions.
function journalDocuments(days) {
  const today = startOfToday();
  const focus = [];
  const habitDays = [];
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  for (let d = days - 1; d >= 0; d--) {
    const day = today - d * DAY;
    for (let s = 0; s < 4; s++) {
      const startedAt = day + (9 + s * 2) * 3600000;
      const endedAt = startedAt + 1500000;
      focus.push({
        id: `bench-focus-${d}-${s}`,
        taskID: null,
        taskTitle: "",
        displayTitle: "",
        deviceDisplayTitleSnapshot: "",
        durationSec: 1500,
        kind: "pomodoro",
        duration: 1500,
        startedAt,
        endedAt,
        focusSeconds: 1500,
        completed: true,
        distractionCount: 0,
        subtaskID: null,
        subtaskTitle: null,
        subtaskIndex: 0,
        subtaskTotal: 0,
        activeIntervals: [{ start: startedAt, end: endedAt }],
        activeSince: null,
        observedUntil: endedAt,
      });
    }
    const date = new Date(day);
    const dayKey = `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
    habitDays.push({
      id: `${dayKey}-${day + 22 * 3600000}`,
      dayKey,
      timeZoneIdentifier: zone,
      observedAt: day + 22 * 3600000,
      baseline: false,
      values: [0, 1, 2].map((h) => ({ id: `h${h}`, title: `Habit ${h}`, count: 1, target: 2, enabled: true, unit: "checkIn" })),
    });
  }
  const journal = {
    schemaVersion: 1,
    revision: 1,
    startedAt: today - days * DAY,
    sources: {},
    focus,
    taskEvents: [],
    habitDays,
    milestones: {},
    appliedFocusSessions: [],
  };
  return { history: focus.slice(-120), moments: journal };
}

export function writeProfile(profile) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-bench-scale-"));
  completeSetup(home);
  const store = storeFolder(home);
  mkdirSync(store, { recursive: true });
  const texts = {};
  if (profile.tasks > 0) {
    const journal = journalDocuments(profile.days);
    const tasks = taskDocument(profile.tasks);
    texts[TASKS] = JSON.stringify(profile.older ? olderTaskDocument(tasks) : tasks);
    texts["qorvex.native.notes.v1"] = JSON.stringify(noteDocument(profile.notes));
    texts[FOCUS_HISTORY] = JSON.stringify(journal.history);
    // The journal as the program keeps it: the latest text of the documents it mirrors.
    journal.moments.sources = { [TASKS]: texts[TASKS], [FOCUS_HISTORY]: texts[FOCUS_HISTORY] };
    texts[JOURNAL] = JSON.stringify(journal.moments);
  }
  for (const [key, text] of Object.entries(texts)) writeFileSync(join(store, `${key}.json`), text);
  return home;
}

export const TODAY = `document.querySelector(".today") !== null`;

// Each page's label in the sidebar, and what holds once it is shown.
export const PAGE_READY = {
  Today: TODAY,
  Tasks: `document.querySelector(".tasks .task-row, .tasks .h-empty") !== null`,
  Calendar: `document.querySelector(".agenda") !== null`,
  Focus: `document.querySelector(".focus-ring") !== null`,
  Habits: `document.querySelector(".habits") !== null`,
  Notes: `document.querySelector(".notes-page .note-row, .notes-page .note-list-empty") !== null`,
  Statistics: `document.querySelector('.h-icon-btn[aria-label="Save report"]') !== null`,
  Settings: `document.querySelector(".settings-column") !== null`,
};

// The pages opened before the idle reading, in turn: the Notes page twice, for its later visit.
export const IDLE_OPENS = ["Calendar", "Notes", "Today", "Notes", "Tasks"];

// Clicks the sidebar's row for `label` and resolves, in the page, to the milliseconds until
// `ready` holds and a frame after it has been drawn.
export function openPage(page, label, ready) {
  return page.evaluate(`new Promise((resolve) => {
    const row = [...document.querySelectorAll(".nav-row")].find((r) => r.textContent.includes(${JSON.stringify(label)}));
    const begun = performance.now();
    (${personClick})(row);
    const check = () => {
      if (!(${ready})) return requestAnimationFrame(check);
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - begun), 0));
    };
    check();
  })`);
}

// Whether the task's record in the stored list says it is completed. The record is found in
// the file's bytes, as reading a list of megabytes whole would add its own time to the figure.
function isCompletedOnDisk(bytes, id) {
  const start = bytes.indexOf(`{"id":${JSON.stringify(id)},`);
  if (start < 0) return false;
  const next = bytes.indexOf('{"id":"bench-task-', start + 1);
  const record = bytes.subarray(start, next < 0 ? bytes.length : next).toString("utf8");
  return record.includes('"isCompleted":true');
}

// Completes the first task shown on the Tasks page; the longest task is read from the
// page's long-task entries (tasks of 50 ms and more), so "<50" means none was that long.
export async function completeFirstTask(page, home) {
  const file = join(storeFolder(home), `${TASKS}.json`);
  const title = await page.evaluate(`(() => {
    window.__benchLong = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__benchLong = Math.max(window.__benchLong, e.duration);
    }).observe({ type: "longtask" });
    return document.querySelector(".tasks .task-row .task-title").textContent;
  })()`);
  const id = `bench-task-${title.replace(/^Task /, "")}`;
  const before = statSync(file).mtimeMs;
  const clicked = await page.evaluate(`(() => { const at = Date.now(); document.querySelector(".tasks .task-row .task-check").click(); return at; })()`);
  let toDisk = null;
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    const stat = statSync(file, { throwIfNoEntry: false });
    if (stat && stat.mtimeMs !== before && isCompletedOnDisk(readFileSync(file), id)) {
      toDisk = Date.now() - clicked;
      break;
    }
    await sleep(2);
  }
  await sleep(1000);
  const longest = await page.evaluate(`window.__benchLong`);
  return { longest: Math.round(longest), toDisk };
}

// The task list saved as the program itself writes it (in its own order), as a person's
// documents are after any change.
export async function saveInProgramOrder(page) {
  const store = await findPageObject(page, "(o) => o && typeof o.completeFromRow === 'function' && Object.hasOwn(o, 'completeFromRow')");
  const client = await findPageObject(page, isDocumentClient);
  const { exceptionDetails } = await page.send("Runtime.callFunctionOn", {
    objectId: client,
    functionDeclaration: `function (store) { this.save(${JSON.stringify(TASKS)}, store.getState().tasks); return this.flush(); }`,
    arguments: [{ objectId: store }],
    awaitPromise: true,
  });
  if (exceptionDetails) throw new Error(`the page could not save the tasks: ${exceptionDetails.text}`);
}

// One start that saves the documents in the program's own form and ends, so that the next
// start reads them as this version writes them.
export async function settleInProgramOrder(display, home) {
  const program = await startProgram({ display, home });
  try {
    const page = await CdpSession.open(await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/"), 120000));
    await page.waitFor(mainPageStarted, 120000);
    await saveInProgramOrder(page);
    page.close();
    await sleep(5000);
  } finally {
    await program.stop();
  }
}
