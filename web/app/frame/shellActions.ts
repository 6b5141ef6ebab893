// The actions behind the frame's menu, the keyboard shortcuts, the tray and the toasts, and
// the front end's half of quitting.
import { call as bridgeCall, isDesktop as insideProgram, type CallCommand } from "../../core/bridge";
import { documents } from "../../core/documents";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { type SidebarMode } from "../../shared/settings/fields";
import type { Store } from "../../shared/kit/store";
import { frameLinks, type FrameLinks } from "../../shared/feature/frameLinks";
import { Navigator, type Navigator as FrameNavigator } from "./navigator";
import { TASK_SECTIONS } from "./sidebarSections";
import { nextSidebarMode } from "./sidebarDrag";
import { UiStore, type UiState } from "./uiStore";
import { TaskEditorStore, type TaskEditorActions } from "../../productivity/tasks/taskEditorStore";

// The longest a quit waits for the documents and the support draft to be written.
export const QUIT_FLUSH_MS = 2000;

export interface ShellActions {
  newTask(): void;
  // The quick-note editor inside the main window.
  quickNote(): void;
  // The quick-note window; the in-window editor when the window cannot be opened.
  quickNoteWindow(): void;
  startFocus(): void;
  clearDisplay(): void;
  toggleSidebar(): void;
  support(): void;
  showMain(): void;
  quit(): void;
  // Saves what is pending and ends the program; runs once per page.
  finishQuit(): Promise<void>;
}

export interface ShellActionDeps {
  ui: Store<UiState>;
  navigator: FrameNavigator;
  taskEditor: Pick<TaskEditorActions, "requestNewTask">;
  settings: { getState(): { sidebarMode: SidebarMode }; setSidebarMode(mode: SidebarMode): void };
  links(): FrameLinks;
  call: CallCommand;
  isDesktop: boolean;
  flushDocuments(): Promise<void>;
  wait(ms: number): Promise<void>;
}

// A flush that throws at once counts as a failed one.
function settle(run: () => Promise<void>): Promise<unknown> {
  try {
    return Promise.resolve(run()).catch(() => undefined);
  } catch {
    return Promise.resolve();
  }
}

export function createShellActions(deps: ShellActionDeps): ShellActions {
  const { ui, navigator, taskEditor, settings, links, call, isDesktop } = deps;
  let quitting = false;

  const actions: ShellActions = {
    newTask() {
      const { tasks, notes } = links();
      // Before the task list is read (the window is shown with its frame while the start reads
      // a long journal, and its menu shows this disabled), a new task would be saved as the
      // whole list.
      if (ui.getState().pagesHeld || tasks?.summary.getState().loadError) return;
      if (notes?.isQuickNoteOpen()) return;
      if (!TASK_SECTIONS.includes(ui.getState().section)) navigator.navigate("tasks");
      taskEditor.requestNewTask();
    },
    quickNote() {
      links().notes?.openQuickNote();
    },
    quickNoteWindow() {
      if (!isDesktop) {
        actions.quickNote();
        return;
      }
      call("quick_note_open").catch(() => actions.quickNote());
    },
    startFocus() {
      // Disabled in the menu too until the focus timer has started.
      if (ui.getState().pagesHeld) return;
      navigator.navigate("focus");
      const { focus, tasks } = links();
      focus?.startFromTaskNavigation(tasks?.firstOpenTask() ?? null);
    },
    clearDisplay() {
      links().notes?.clearNoteAndReturnToIdle();
    },
    toggleSidebar() {
      settings.setSidebarMode(nextSidebarMode(settings.getState().sidebarMode));
    },
    support() {
      links().support.present();
    },
    showMain() {
      if (isDesktop) call("app_show_main").catch(() => undefined);
    },
    quit() {
      if (!isDesktop) return;
      // The program answers with "app://quit-requested", which leads to finishQuit; when it
      // cannot be asked, the page ends the program itself.
      call("app_request_quit").catch(() => actions.finishQuit());
    },
    async finishQuit() {
      if (quitting) return;
      quitting = true;
      // Both writers are waited for even when one fails at once: cutting the other short
      // would lose what it was still writing.
      const flushed = Promise.all([settle(deps.flushDocuments), settle(() => links().support.flushDraft())]);
      await Promise.race([flushed, deps.wait(QUIT_FLUSH_MS)]);
      if (isDesktop) await call("app_quit").catch(() => undefined);
    },
  };
  return actions;
}

// The main window's actions.
export const ShellActions: ShellActions = createShellActions({
  ui: UiStore,
  navigator: Navigator,
  taskEditor: TaskEditorStore,
  settings: SettingsStore,
  links: frameLinks,
  call: bridgeCall,
  isDesktop: insideProgram,
  flushDocuments: () => documents.flush(),
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
});
