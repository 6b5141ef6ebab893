import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SidebarMode } from "../../shared/settings/fields";
import { asCall } from "../../test/fakeCall";
import { createStore } from "../../shared/kit/store";
import { emptyLinks, type FrameLinks, type TaskSummary } from "../../shared/feature/frameLinks";
import { createNavigator } from "./navigator";
import { createShellActions, QUIT_FLUSH_MS, type ShellActions } from "./shellActions";
import { createUiStore } from "./uiStore";
import type { Section } from "../../shared/feature/sections";
import { createTaskEditorStore } from "../../productivity/tasks/taskEditorStore";

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

function harness({ isDesktop = true } = {}) {
  const ui = createUiStore();
  const navigator = createNavigator(ui);
  const settings = createStore(() => ({ sidebarMode: "expanded" as SidebarMode }));
  const links: FrameLinks = emptyLinks();
  const answers = new Map<string, () => Promise<unknown>>();
  const call = vi.fn((command: string) => (answers.get(command) ?? (() => Promise.resolve(null)))());
  const documentsFlush = deferred();
  const flushDocuments = vi.fn(() => documentsFlush.promise);
  const taskEditor = createTaskEditorStore();
  const actions: ShellActions = createShellActions({
    ui,
    navigator,
    taskEditor,
    settings: { getState: settings.getState, setSidebarMode: (mode) => settings.setState({ sidebarMode: mode }) },
    links: () => links,
    call: asCall(call),
    isDesktop,
    flushDocuments,
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  });
  const commands = () => call.mock.calls.map(([command]) => command);
  // The frame and the new-task requests to the task pages, as one view.
  const shown = () => ({ ...ui.getState(), newTaskRequest: taskEditor.getState().newTaskRequest });
  return { ui, shown, settings, links, answers, call, commands, documentsFlush, flushDocuments, actions };
}

function taskSummary(change: Partial<TaskSummary> = {}) {
  return createStore(() => ({ loadError: false, openToday: 0, active: 0, scheduledToday: 0, ...change }));
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("newTask", () => {
  it.each<[Section, Section]>([
    ["statistics", "tasks"],
    ["settings", "tasks"],
    ["focus", "tasks"],
    ["calendar", "calendar"],
    ["today", "today"],
    ["tasks", "tasks"],
  ])("on %s shows %s and asks that page for a new task", (from, to) => {
    const h = harness();
    h.ui.setState({ section: from });
    h.actions.newTask();
    expect(h.shown()).toMatchObject({ section: to, newTaskRequest: 1 });
  });

  it("does nothing while the tasks could not be loaded", () => {
    const h = harness();
    h.links.tasks = { summary: taskSummary({ loadError: true }), firstOpenTask: () => null };
    h.ui.setState({ section: "statistics" });
    h.actions.newTask();
    expect(h.shown()).toMatchObject({ section: "statistics", newTaskRequest: 0 });
  });

  it("does nothing while the in-window quick note is open", () => {
    const h = harness();
    h.links.notes = { openQuickNote: vi.fn(), clearNoteAndReturnToIdle: vi.fn(), isQuickNoteOpen: () => true };
    h.actions.newTask();
    expect(h.shown().newTaskRequest).toBe(0);
  });
});

describe("before the stores of the journal's sources have started", () => {
  it.each<[string, (actions: ShellActions) => void]>([
    ["a new task", (actions) => actions.newTask()],
    ["a focus session", (actions) => actions.startFocus()],
  ])("%s is not begun", (_case, act) => {
    const h = harness();
    const startFromTaskNavigation = vi.fn();
    h.links.focus = { startFromTaskNavigation, session: createStore(() => ({ underWay: false })) };
    h.links.tasks = { summary: taskSummary(), firstOpenTask: () => ({ id: "t1" }) };
    h.ui.setState({ section: "statistics", pagesHeld: true });
    act(h.actions);
    expect(h.shown()).toMatchObject({ section: "statistics", newTaskRequest: 0 });
    expect(startFromTaskNavigation).not.toHaveBeenCalled();
  });
});

describe("toggleSidebar", () => {
  it("goes through compact and hidden and back to the starting mode", () => {
    const h = harness();
    const seen: SidebarMode[] = [];
    for (let i = 0; i < 3; i += 1) {
      h.actions.toggleSidebar();
      seen.push(h.settings.getState().sidebarMode);
    }
    expect(seen).toEqual(["compact", "hidden", "expanded"]);
  });
});

describe("startFocus", () => {
  it("shows the focus page and starts from the first open task", () => {
    const h = harness();
    const task = { id: "t1" };
    const startFromTaskNavigation = vi.fn();
    h.links.focus = { startFromTaskNavigation, session: createStore(() => ({ underWay: false })) };
    h.links.tasks = { summary: taskSummary(), firstOpenTask: () => task };
    h.actions.startFocus();
    expect(h.ui.getState().section).toBe("focus");
    expect(startFromTaskNavigation).toHaveBeenCalledWith(task);
  });

  it("starts without a task when the task store is not there", () => {
    const h = harness();
    const startFromTaskNavigation = vi.fn();
    h.links.focus = { startFromTaskNavigation, session: createStore(() => ({ underWay: false })) };
    h.actions.startFocus();
    expect(startFromTaskNavigation).toHaveBeenCalledWith(null);
  });
});

describe("quick note", () => {
  it("opens the quick-note window inside the program", async () => {
    const h = harness();
    const openQuickNote = vi.fn();
    h.links.notes = { openQuickNote, clearNoteAndReturnToIdle: vi.fn(), isQuickNoteOpen: () => false };
    h.actions.quickNoteWindow();
    await vi.runAllTimersAsync();
    expect(h.commands()).toEqual(["quick_note_open"]);
    expect(openQuickNote).not.toHaveBeenCalled();
  });

  it.each([
    ["the window cannot be opened", true],
    ["the page runs in a plain browser", false],
  ])("falls back to the in-window editor when %s", async (_case, isDesktop) => {
    const h = harness({ isDesktop });
    h.answers.set("quick_note_open", () => Promise.reject("window creation failed"));
    const openQuickNote = vi.fn();
    h.links.notes = { openQuickNote, clearNoteAndReturnToIdle: vi.fn(), isQuickNoteOpen: () => false };
    h.actions.quickNoteWindow();
    await vi.runAllTimersAsync();
    expect(openQuickNote).toHaveBeenCalledTimes(1);
  });
});

describe("quitting", () => {
  it("asks the program to quit, which then leads to finishQuit", async () => {
    const h = harness();
    h.actions.quit();
    await vi.runAllTimersAsync();
    expect(h.commands()).toEqual(["app_request_quit"]);
  });

  it("ends the program itself when the quit request fails", async () => {
    const h = harness();
    h.answers.set("app_request_quit", () => Promise.reject("gone"));
    h.actions.quit();
    h.documentsFlush.resolve();
    await vi.runAllTimersAsync();
    expect(h.commands()).toEqual(["app_request_quit", "app_quit"]);
  });

  it("calls app_quit once the documents and the support draft are written", async () => {
    const h = harness();
    const draft = deferred();
    h.links.support = { ...h.links.support, flushDraft: () => draft.promise };
    const done = h.actions.finishQuit();
    await vi.advanceTimersByTimeAsync(10);
    h.documentsFlush.resolve();
    await vi.advanceTimersByTimeAsync(10);
    expect(h.commands()).toEqual([]);
    draft.resolve();
    await done;
    expect(h.commands()).toEqual(["app_quit"]);
  });

  it("quits after two seconds when a flush hangs", async () => {
    const h = harness();
    const done = h.actions.finishQuit();
    await vi.advanceTimersByTimeAsync(QUIT_FLUSH_MS - 1);
    expect(h.commands()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(h.commands()).toEqual(["app_quit"]);
  });

  it("keeps waiting for the documents when the support draft fails at once", async () => {
    const h = harness();
    h.links.support = { ...h.links.support, flushDraft: () => Promise.reject(new Error("vault")) };
    void h.actions.finishQuit();
    await vi.advanceTimersByTimeAsync(500);
    expect(h.commands()).toEqual([]);
    h.documentsFlush.reject(new Error("disk"));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.commands()).toEqual(["app_quit"]);
  });

  it("runs once however often it is asked", async () => {
    const h = harness();
    h.documentsFlush.resolve();
    await Promise.all([h.actions.finishQuit(), h.actions.finishQuit()]);
    await h.actions.finishQuit();
    expect(h.flushDocuments).toHaveBeenCalledTimes(1);
    expect(h.commands()).toEqual(["app_quit"]);
  });

  it("sends nothing to a program that is not there", async () => {
    const h = harness({ isDesktop: false });
    h.documentsFlush.resolve();
    h.actions.quit();
    h.actions.showMain();
    await h.actions.finishQuit();
    expect(h.commands()).toEqual([]);
  });
});

describe("support", () => {
  it("presents the support screen", () => {
    const h = harness();
    h.actions.support();
    expect(h.links.support.state.getState().isPresented).toBe(true);
  });
});
