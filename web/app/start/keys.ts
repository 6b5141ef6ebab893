// Keyboard and pointer handling of the main window: the browser's own reload, print, find
// and source shortcuts never act on the program, and once onboarding is complete the
// program's shortcuts run the frame's actions.
import type { StartServices } from "../../shared/feature/startServices";

type Action = (() => void) | undefined;

// A modal dialog of the UI kit is open while its backdrop is in the page.
function modalOpen(): boolean {
  return document.querySelector(".h-smoke") !== null;
}

const browserKeys = ["p", "f", "g", "u", "j"];

// The action a key press stands for; null when the program leaves the key alone, and
// undefined for a key that is swallowed without an action.
function shortcut(event: KeyboardEvent, services: StartServices, onboardingComplete: boolean): Action | null {
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  if (key === "f5" || (ctrl && event.shiftKey && key === "r")) return undefined;
  if (ctrl && browserKeys.includes(key)) return undefined;
  if (!onboardingComplete) return null;
  const { shellActions: actions, navigator: frameNavigator, ui } = services;
  if (key === "f1") return actions?.support;
  if (!ctrl) return null;
  if (key === "q") return actions?.quit;
  if (modalOpen()) return null;
  switch (key) {
    case "n":
      return actions?.newTask;
    case "l":
      return actions?.quickNote;
    case "r":
      return actions?.startFocus;
    case "b":
      return actions?.toggleSidebar;
    case ",":
      return frameNavigator && (() => frameNavigator.navigate("settings"));
    case "/":
    case "?":
      return ui?.openShortcuts;
    case "backspace":
      return event.shiftKey ? actions?.clearDisplay : null;
    default:
      return null;
  }
}

function inEditable(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("input, textarea, .selectable") !== null;
}

export interface KeyHandling {
  // Hands the frame's actions to the handling: the shortcuts pressed before then run now, in
  // their order.
  release(services: StartServices): void;
  // Takes the handling off the page again.
  remove(): void;
}

// The handling installed before the stores have started: a shortcut pressed meanwhile is
// kept (the frame says that its pages are coming) and runs once the handling is released,
// rather than being lost. The browser's own keys are swallowed from the first.
export function holdKeyHandling(): KeyHandling {
  let services: StartServices | null = null;
  const held: KeyboardEvent[] = [];
  // Without an onboarding feature there is nothing to finish first: the frame is shown.
  const onboardingComplete = (given: StartServices) =>
    !given.onboarding || given.onboarding.store.getState().onboardingCompleted === true;
  const onKey = (event: KeyboardEvent) => {
    const action = shortcut(event, services ?? {}, services ? onboardingComplete(services) : true);
    if (action === null) return;
    event.preventDefault();
    if (services) action?.();
    else held.push(event);
  };
  const onContextMenu = (event: MouseEvent) => {
    if (!inEditable(event.target)) event.preventDefault();
  };
  // Files dropped on the page would otherwise be opened in place of the program.
  const onDragOver = (event: DragEvent) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "none";
  };
  const onDrop = (event: DragEvent) => event.preventDefault();
  window.addEventListener("keydown", onKey);
  window.addEventListener("contextmenu", onContextMenu);
  window.addEventListener("dragover", onDragOver);
  window.addEventListener("drop", onDrop);
  return {
    release(given) {
      services = given;
      for (const event of held.splice(0)) shortcut(event, given, onboardingComplete(given))?.();
    },
    remove() {
      held.length = 0;
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("contextmenu", onContextMenu);
      window.removeEventListener("dragover", onDragOver);
      window.removeEventListener("drop", onDrop);
    },
  };
}

// Returns the function that takes the handling off the page again.
export function installKeyHandling(services: StartServices): () => void {
  const handling = holdKeyHandling();
  handling.release(services);
  return () => handling.remove();
}
