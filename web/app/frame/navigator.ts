// Moving between the sections and opening the frame's overlays: what pages, menus, the tray,
// toasts and shortcuts call to change what the main window shows.
import type { Store } from "../../shared/kit/store";
import { isSection, type Section } from "../../shared/feature/sections";
import { UiStore, type UiState } from "./uiStore";

// The confetti stays this long after the last celebration.
export const CELEBRATION_MS = 3300;

export interface Navigator {
  navigate(section: Section): void;
  openSettings(pane: string): void;
  celebrate(): void;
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
    celebrate() {
      store.setState((state) => ({ celebration: state.celebration + 1, showsCelebration: true }));
      if (celebrationTimer !== null) timers.clearTimeout(celebrationTimer);
      celebrationTimer = timers.setTimeout(() => {
        celebrationTimer = null;
        store.setState({ showsCelebration: false });
      }, CELEBRATION_MS);
    },
  };
}

// The main window's navigator.
export const Navigator: Navigator = createNavigator(UiStore);
