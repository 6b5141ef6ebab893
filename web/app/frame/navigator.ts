// Moving between the sections and opening the frame's overlays: what pages, menus, the tray,
// toasts and shortcuts call to change what the main window shows.
import type { Store } from "../../shared/kit";
import { UiStore, isSection, type EditedTask, type MomentsSnapshot, type Section, type UiState } from "./uiStore";

// The confetti stays this long after the last celebration.
export const CELEBRATION_MS = 3300;

export interface Navigator {
  navigate(section: Section): void;
  openSettings(pane: string): void;
  // Opens the editor for a new task unless an editor is already open.
  newTask(defaultDate?: Date): void;
  // Asks the current task page to open its own new-task entry.
  requestNewTask(): void;
  editTask(task: EditedTask): void;
  closeTaskEditor(): void;
  celebrate(): void;
  openMoments(snapshot: MomentsSnapshot): void;
  closeMoments(): void;
}

export interface NavigatorTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserTimers: NavigatorTimers = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export function createNavigator(store: Store<UiState>, timers: NavigatorTimers = browserTimers): Navigator {
  // Every opened editor gets a fresh number: the editor component is keyed by it, so a new
  // editor never inherits the state of the previous one.
  let editorNumber = 0;
  let celebrationTimer: unknown = null;

  return {
    navigate(section) {
      // Sections also arrive as plain text from toasts and the start sequence.
      if (isSection(section)) store.setState({ section });
    },
    openSettings(pane) {
      store.setState((state) => ({
        section: "settings",
        settingsPane: pane,
        settingsRequest: state.settingsRequest + 1,
      }));
    },
    newTask(defaultDate = new Date()) {
      if (store.getState().taskEditor) return;
      editorNumber += 1;
      store.setState({ taskEditor: { id: editorNumber, mode: "new", defaultDate } });
    },
    requestNewTask() {
      store.setState((state) => ({ newTaskRequest: state.newTaskRequest + 1 }));
    },
    editTask(task) {
      editorNumber += 1;
      store.setState({ taskEditor: { id: editorNumber, mode: "edit", task } });
    },
    closeTaskEditor() {
      store.setState({ taskEditor: null });
    },
    celebrate() {
      store.setState((state) => ({ celebration: state.celebration + 1, showsCelebration: true }));
      if (celebrationTimer !== null) timers.clearTimeout(celebrationTimer);
      celebrationTimer = timers.setTimeout(() => {
        celebrationTimer = null;
        store.setState({ showsCelebration: false });
      }, CELEBRATION_MS);
    },
    openMoments(snapshot) {
      store.setState({ moments: snapshot });
    },
    closeMoments() {
      store.setState({ moments: null });
    },
  };
}

// The main window's navigator.
export const Navigator: Navigator = createNavigator(UiStore);
