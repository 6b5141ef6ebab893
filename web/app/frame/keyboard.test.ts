// The main window's key handler (installed by the start sequence) driving the frame's own
// navigator, actions and store: what each shortcut does to the frame.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installKeyHandling } from "../start/keys";
import type { SidebarMode } from "../../shared/settings/fields";
import { createStore } from "../../shared/kit/store";
import { emptyLinks } from "../../shared/feature/frameLinks";
import { createNavigator } from "./navigator";
import { createShellActions } from "./shellActions";
import { createUiStore, openShortcuts, type UiState } from "./uiStore";
import type { Section } from "../../shared/feature/sections";
import { createTaskEditorStore, type TaskEditorState } from "../../productivity/tasks/taskEditorStore";

const ctrl = { ctrlKey: true };

let ui: ReturnType<typeof createUiStore>;
let taskEditor: ReturnType<typeof createTaskEditorStore>;
let settings: ReturnType<typeof createStore<{ sidebarMode: SidebarMode }>>;
let links: ReturnType<typeof emptyLinks>;
let call: ReturnType<typeof vi.fn>;
let uninstall: () => void;

beforeEach(() => {
  ui = createUiStore();
  taskEditor = createTaskEditorStore();
  settings = createStore(() => ({ sidebarMode: "expanded" as SidebarMode }));
  links = emptyLinks();
  call = vi.fn(() => Promise.resolve(null));
  const navigator = createNavigator(ui);
  const shellActions = createShellActions({
    ui,
    navigator,
    taskEditor,
    settings: { getState: settings.getState, setSidebarMode: (mode) => settings.setState({ sidebarMode: mode }) },
    links: () => links,
    call,
    isDesktop: true,
    flushDocuments: () => Promise.resolve(),
    wait: () => new Promise(() => undefined),
  });
  const onboarding = createStore(() => ({ onboardingCompleted: true, currentStep: "complete" }));
  uninstall = installKeyHandling({
    shellActions,
    navigator,
    ui: { openShortcuts: () => openShortcuts(ui) },
    onboarding: { store: onboarding, init: () => undefined, complete: () => undefined },
  });
});

afterEach(() => {
  uninstall();
  document.body.innerHTML = "";
});

// The frame and the new-task requests to the task pages, as one view.
const shown = () => ({ ...ui.getState(), newTaskRequest: taskEditor.getState().newTaskRequest });

function press(key: string, modifiers: KeyboardEventInit = {}): void {
  document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...modifiers }));
}

describe("shortcuts on the frame", () => {
  it.each<[string, KeyboardEventInit, Section, Partial<UiState & Pick<TaskEditorState, "newTaskRequest">>]>([
    ["n", ctrl, "statistics", { section: "tasks", newTaskRequest: 1 }],
    ["n", ctrl, "calendar", { section: "calendar", newTaskRequest: 1 }],
    ["N", { metaKey: true }, "today", { section: "today", newTaskRequest: 1 }],
    [",", ctrl, "today", { section: "settings" }],
    ["r", ctrl, "notes", { section: "focus" }],
    ["/", ctrl, "today", { shortcutsOpen: true }],
    ["?", { ctrlKey: true, shiftKey: true }, "habits", { shortcutsOpen: true }],
    ["n", {}, "statistics", { section: "statistics", newTaskRequest: 0 }],
  ])("%s %j on %s leaves the frame at %j", (key, modifiers, from, expected) => {
    ui.setState({ section: from });
    press(key, modifiers);
    expect(shown()).toMatchObject(expected);
  });

  it("Ctrl+B cycles the sidebar and three presses return to the start", () => {
    const modes: SidebarMode[] = [];
    for (let i = 0; i < 3; i += 1) {
      press("b", ctrl);
      modes.push(settings.getState().sidebarMode);
    }
    expect(modes).toEqual(["compact", "hidden", "expanded"]);
  });

  it("F1 presents support", () => {
    press("F1");
    expect(links.support.state.getState().isPresented).toBe(true);
  });

  it("Ctrl+Shift+Backspace clears the device's display", () => {
    const clearNoteAndReturnToIdle = vi.fn();
    links.notes = { openQuickNote: vi.fn(), clearNoteAndReturnToIdle, isQuickNoteOpen: () => false };
    press("Backspace", { ctrlKey: true, shiftKey: true });
    expect(clearNoteAndReturnToIdle).toHaveBeenCalledTimes(1);
  });

  it("with a dialog open Ctrl+N does nothing and Ctrl+Q still quits", () => {
    const backdrop = document.createElement("div");
    backdrop.className = "h-smoke";
    document.body.append(backdrop);
    ui.setState({ section: "statistics" });
    press("n", ctrl);
    press("q", ctrl);
    expect(shown()).toMatchObject({ section: "statistics", newTaskRequest: 0 });
    expect(call.mock.calls.map(([command]) => command)).toEqual(["app_request_quit"]);
  });
});
