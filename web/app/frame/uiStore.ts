// The frame store of the main window: which section (and settings pane) is shown and which of
// the frame's own overlays are open; what a feature opens lives in that feature's store. It
// lives as long as the page and is never saved, so a restarted program opens on "today" with
// the settings on "general".
import { createStore, type Store } from "../../shared/kit/store";
import type { Section } from "../../shared/feature/sections";

export interface UiState {
  section: Section;
  settingsPane: string;
  // Grows with each request to open a settings pane, so the page reacts to the same pane again.
  settingsRequest: number;
  // Counts celebrations; seeds the confetti.
  celebration: number;
  showsCelebration: boolean;
  shortcutsOpen: boolean;
  windowFocused: boolean;
  // The screens kept mounted beside the frame for the window's life (the note editors) draw
  // nothing until asked; they are mounted once the window is up, so that their code is not
  // fetched and run in the frames before it shows.
  standingScreensMounted: boolean;
  // The start draws the frame before the stores of the journal's sources (tasks, focus,
  // habits) have read anything: the pages and the onboarding, which show what those hold,
  // are drawn only once they have, so that none shows an empty list for a moment.
  pagesHeld: boolean;
}

export function initialUiState(): UiState {
  return {
    section: "today",
    settingsPane: "general",
    settingsRequest: 0,
    celebration: 0,
    showsCelebration: false,
    shortcutsOpen: false,
    windowFocused: true,
    standingScreensMounted: false,
    pagesHeld: false,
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

export function holdPages(store: Store<UiState> = UiStore): void {
  store.setState({ pagesHeld: true });
}

export function showPages(store: Store<UiState> = UiStore): void {
  store.setState({ pagesHeld: false });
}

export function closeShortcuts(store: Store<UiState> = UiStore): void {
  store.setState({ shortcutsOpen: false });
}
