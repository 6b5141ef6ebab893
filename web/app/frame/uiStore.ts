// The frame store of the main window: which section is shown and which of the frame's
// overlays are open. It lives as long as the page and is never saved, so a restarted
// program opens on "today" with the settings on "general".
import { createStore, type Store } from "../../shared/kit";

export const SECTIONS = ["today", "tasks", "calendar", "notes", "habits", "focus", "statistics", "settings"] as const;

export type Section = (typeof SECTIONS)[number];

export function isSection(value: unknown): value is Section {
  return typeof value === "string" && (SECTIONS as readonly string[]).includes(value);
}

// The task the editor edits; its shape belongs to the task store.
export type EditedTask = unknown;

// The statistics snapshot whose moments view is open; its shape belongs to the statistics.
export type MomentsSnapshot = unknown;

export type TaskEditorRequest =
  | { id: number; mode: "new"; defaultDate: Date }
  | { id: number; mode: "edit"; task: EditedTask };

export interface UiState {
  section: Section;
  settingsPane: string;
  // Grows with each request to open a settings pane, so the page reacts to the same pane again.
  settingsRequest: number;
  taskEditor: TaskEditorRequest | null;
  // Counts celebrations; seeds the confetti.
  celebration: number;
  showsCelebration: boolean;
  moments: MomentsSnapshot | null;
  shortcutsOpen: boolean;
  windowFocused: boolean;
  // Grows with each request to start a new task on the current page.
  newTaskRequest: number;
}

export function initialUiState(): UiState {
  return {
    section: "today",
    settingsPane: "general",
    settingsRequest: 0,
    taskEditor: null,
    celebration: 0,
    showsCelebration: false,
    moments: null,
    shortcutsOpen: false,
    windowFocused: true,
    newTaskRequest: 0,
  };
}

export function createUiStore(): Store<UiState> {
  return createStore<UiState>(initialUiState);
}

// The main window's frame store.
export const UiStore: Store<UiState> = createUiStore();

export function openShortcuts(store: Store<UiState> = UiStore): void {
  store.setState({ shortcutsOpen: true });
}

export function closeShortcuts(store: Store<UiState> = UiStore): void {
  store.setState({ shortcutsOpen: false });
}
