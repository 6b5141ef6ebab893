// The state of the program's own window that the frame draws: whether it is maximized (for
// the maximize or restore button) and whether it has the keyboard focus (for the dimmed
// title bar of an inactive window).
import { useEffect, useState, type MouseEvent } from "react";
import { call as bridgeCall, isDesktop as insideProgram, type CallCommand } from "../../core/bridge";
import type { Store } from "../../shared/kit/store";
import type { UiState } from "./uiStore";

export interface WindowCommands {
  call: CallCommand;
  isDesktop: boolean;
}

export const mainWindow: WindowCommands = { call: bridgeCall, isDesktop: insideProgram };

// Asked when mounted and after every resize, since the window can be maximized by the
// system (a double click on the title bar, a snap) as well as by the button.
export function useMaximized(window_: WindowCommands = mainWindow): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    if (!window_.isDesktop) return;
    let current = true;
    let asked = 0;
    const ask = () => {
      const question = ++asked;
      window_.call("window:is_maximized").then(
        (answer) => {
          if (current && question === asked) setMaximized(answer === true);
        },
        () => undefined,
      );
    };
    ask();
    window.addEventListener("resize", ask);
    return () => {
      current = false;
      window.removeEventListener("resize", ask);
    };
  }, [window_]);
  return maximized;
}

export function useWindowFocus(ui: Store<UiState>): void {
  useEffect(() => {
    const focused = () => ui.setState({ windowFocused: true });
    const blurred = () => ui.setState({ windowFocused: false });
    window.addEventListener("focus", focused);
    window.addEventListener("blur", blurred);
    return () => {
      window.removeEventListener("focus", focused);
      window.removeEventListener("blur", blurred);
    };
  }, [ui]);
}

// Handlers for an element that moves the window like a title bar: pressing on it (not on a
// control inside it) starts the move, and a double click maximizes or restores.
export function dragRegionHandlers(window_: WindowCommands = mainWindow) {
  const onControl = (event: MouseEvent) =>
    event.target instanceof Element && event.target.closest("button, input, a, [role='button']") !== null;
  return {
    onMouseDown(event: MouseEvent) {
      if (!window_.isDesktop || event.button !== 0 || event.detail > 1 || onControl(event)) return;
      window_.call("window:start_dragging").catch(() => undefined);
    },
    onDoubleClick(event: MouseEvent) {
      if (!window_.isDesktop || onControl(event)) return;
      window_.call("window:toggle_maximize").catch(() => undefined);
    },
  };
}
