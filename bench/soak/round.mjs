// One round of the soak: every page visited, and on the way what a day of work does. Two tasks
// are added, one deleted and one completed; a note is edited, a new one begun and cancelled,
// one saved from the quick-note window; a focus session is started and finished; the report
// dialog is opened, its preview changed, a PDF report and an image made, and closed; the
// shortcuts dialog is opened and closed. The data grows by a completed task and a quick note a round, as a day of work's does.
import { sleep } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, callNative, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { PAGE_READY as pages, openPage } from "../scale/profiles.mjs";

// The page-side helpers every step uses, defined once per page.
const HELPERS = `window.__soak ??= {
  wait: (ms) => new Promise((r) => setTimeout(r, ms)),
  async until(check, what, seconds = 10) {
    for (let i = 0; i < seconds * 20; i++) {
      const found = check();
      if (found) return found;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error("the soak waited in vain for " + what);
  },
  button: (scope, text) => [...document.querySelectorAll(scope + " button")].find((b) => (b.textContent.trim() || b.getAttribute("aria-label")) === text && !b.disabled),
  async click(scope, text) {
    (await __soak.until(() => __soak.button(scope, text), scope + " " + text)).click();
  },
  type(field, text) {
    const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, "value").set.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  },
  key: (target, key, ctrlKey = false) => target.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey, bubbles: true })),
  async closed() {
    await __soak.until(() => document.querySelector(".h-dialog") === null, "the dialog to close");
  },
}, true`;

const step = (page, body) => page.evaluate(`(async () => { ${HELPERS}; ${body} })()`);

async function visit(page, label) {
  await openPage(page, label, pages[label]);
  await sleep(150);
}

// On Today: two tasks added through the editor (Ctrl+N); the first is deleted from its menu
// after the question, the second completed (which takes it off the page).
async function taskSteps(page, round) {
  await step(page, `
    const row = (title) => [...document.querySelectorAll(".task-row")].find((r) => r.textContent.includes(title));
    const add = async (title) => {
      __soak.key(window, "n", true);
      const field = await __soak.until(() => document.querySelector(".h-dialog.task-editor textarea"), "the task editor");
      __soak.type(field, title);
      await __soak.click(".h-dialog .footer", "Save");
      await __soak.closed();
      return __soak.until(() => row(title), "the new task's row");
    };
    const deleted = "Soak task ${round}a";
    (await add(deleted)).dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 300, clientY: 300 }));
    const remove = await __soak.until(() => [...document.querySelectorAll("[role=menu] [role=menuitem]")].find((i) => i.textContent.trim() === "Delete"), "the task menu");
    remove.click();
    await __soak.click(".h-dialog", "Delete");
    await __soak.until(() => !row(deleted), "the task deleted");
    const completed = "Soak task ${round}b";
    (await add(completed)).querySelector(".task-check").click();
    await __soak.until(() => !row(completed), "the task completed");
  `);
}

// On Notes: the selected note edited and saved, a new note begun and cancelled.
async function noteSteps(page, round) {
  await step(page, `
    await __soak.click(".notes-page", "Edit");
    const field = await __soak.until(() => document.querySelector(".h-dialog.note-editor textarea"), "the note editor");
    __soak.type(field, "Edited in round ${round}.");
    await __soak.click(".h-dialog", "Save");
    await __soak.closed();
    await __soak.click(".content", "New note");
    await __soak.until(() => document.querySelector(".h-dialog.note-editor textarea"), "the new note's editor");
    await __soak.click(".h-dialog .footer", "Cancel");
    await __soak.closed();
  `);
}

async function focusSteps(page) {
  await step(page, `
    await __soak.click(".content", "Start");
    await __soak.until(() => __soak.button(".content", "Finish"), "the running session");
    await __soak.wait(1500);
    await __soak.click(".content", "Finish");
    await __soak.click(".h-dialog", "Finish");
    await __soak.click(".content", "Done");
    await __soak.until(() => __soak.button(".content", "Start"), "the session ended");
  `);
}

// The save dialog the exports ask for is answered at once as a person cancelling it would,
// without showing it: the file is made in full all the same, and nothing is written.
const CANCEL_SAVES = `window.__soakSaves ??= await window.__QORVEX_NATIVE__.connect().then((native) => {
  const probe = () => {};
  native.reply.connect(probe);
  const replies = Object.values(native.__objectSignals__).find((handlers) => handlers.includes(probe));
  native.reply.disconnect(probe);
  const invoke = native.invoke;
  const saves = { asked: 0 };
  native.invoke = function (id, name) {
    if (name !== "dialog:save") return invoke.apply(native, arguments);
    saves.asked += 1;
    setTimeout(() => [...replies].forEach((reply) => reply(id, true, "null")), 0);
  };
  return saves;
})`;

// The report dialog: its preview changed, the PDF report and the square image made (each save
// cancelled) unless `files` is false, then closed.
async function reportSteps(page, files = true) {
  await step(page, `
    ${CANCEL_SAVES};
    document.querySelector('.h-icon-btn[aria-label="Save report"]').click();
    await __soak.until(() => document.querySelector(".h-dialog.moments-dialog canvas"), "the report preview");
    await __soak.click(".h-dialog", "7 days");
    await __soak.wait(400);
    await __soak.click(".h-dialog", "Square");
    await __soak.wait(400);
    await __soak.click(".h-dialog", "Today");
    await __soak.wait(400);
    for (const save of ${files} ? ["PDF report", "Save image"] : []) {
      const asked = __soakSaves.asked;
      await __soak.click(".moments-footer", save);
      // A file is heavy work, and a loaded machine may take long over it.
      await __soak.wait(100);
      await __soak.until(() => __soak.button(".moments-footer", save), save + " to end", 120);
      if (__soakSaves.asked === asked) throw new Error(save + " ended without a save dialog: " + document.querySelector(".moments-status")?.textContent);
    }
    __soak.key(document, "Escape");
    await __soak.closed();
  `);
}

async function shortcutsSteps(page) {
  await step(page, `
    __soak.key(window, "/", true);
    await __soak.until(() => document.querySelector(".h-dialog"), "the shortcuts dialog");
    await __soak.wait(200);
    __soak.key(document, "Escape");
    await __soak.closed();
  `);
}

// The quick-note window opened as the global shortcut opens it, a note typed and saved,
// which hides the window again.
async function quickNoteSteps(main, mainId, program, round) {
  const answer = await callNative(main, "quick_note_open");
  if (!answer.ok) throw new Error(`the quick-note window did not open: ${JSON.stringify(answer.payload)}`);
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/") && t.id !== mainId);
  const quick = await CdpSession.open(target);
  try {
    await step(quick, `
      await __soak.until(() => document.visibilityState === "visible" && document.querySelector(".qn-window textarea"), "the quick-note window");
      __soak.type(document.querySelector(".qn-window textarea"), "Quick note of round ${round}");
      await __soak.wait(200);
      await __soak.click(".qn-window", "Save");
      await __soak.until(() => document.visibilityState === "hidden", "the quick-note window to hide");
    `);
  } finally {
    quick.close();
  }
}

// The steps of a round, in order; QORVEX_SOAK_STEPS (comma-separated names) keeps only some of
// them ("none": the page visits alone), to tell which one makes the growth.
const STEPS = {
  tasks: ({ main, round }) => taskSteps(main, round),
  shortcuts: ({ main }) => shortcutsSteps(main),
  focus: ({ main }) => focusSteps(main),
  notes: ({ main, round }) => noteSteps(main, round),
  quicknote: ({ main, mainId, program, round }) => quickNoteSteps(main, mainId, program, round),
  report: ({ main }) => reportSteps(main),
  // the report dialog and its preview without the files, to tell the preview's growth from theirs
  preview: ({ main }) => reportSteps(main, false),
};
const chosen = process.env.QORVEX_SOAK_STEPS?.split(",").filter((name) => name !== "" && name !== "none");
for (const name of chosen ?? []) if (!(name in STEPS)) throw new Error(`QORVEX_SOAK_STEPS: no step "${name}" (${Object.keys(STEPS).join(", ")})`);
// A step named here runs only when QORVEX_SOAK_STEPS names it.
const ONLY_NAMED = new Set(["preview"]);
const run = (name, context) => ((chosen ? chosen.includes(name) : !ONLY_NAMED.has(name)) ? STEPS[name](context) : undefined);

export async function oneRound(context) {
  const { main } = context;
  await visit(main, "Today");
  await run("tasks", context);
  await run("shortcuts", context);
  await visit(main, "Tasks");
  await visit(main, "Calendar");
  await visit(main, "Focus");
  await run("focus", context);
  await visit(main, "Habits");
  await visit(main, "Notes");
  await run("notes", context);
  await run("quicknote", context);
  await visit(main, "Statistics");
  await run("report", context);
  await run("preview", context);
  await visit(main, "Settings");
}
