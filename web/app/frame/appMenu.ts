// The frame's "more" menu. Entries whose feature is not part of the program yet, or whose
// stores have not started (the window is shown while the start reads a long journal), are
// shown disabled rather than doing nothing.
import type { MenuItem } from "../../shared/kit/overlayStore";
import type { FrameLinks } from "../../shared/feature/frameLinks";
import type { ShellActions } from "./shellActions";

export interface AppMenuDeps {
  actions: ShellActions;
  links: FrameLinks;
  // The stores of the task list and the focus timer have started.
  storesStarted: boolean;
  openShortcuts(): void;
  translate(key: string): string;
}

export function appMenuItems({ actions, links, storesStarted, openShortcuts, translate: t }: AppMenuDeps): MenuItem[] {
  const tasksUsable = storesStarted && links.tasks !== null && !links.tasks.summary.getState().loadError;
  return [
    { label: t("workflow.newTask"), icon: "add", shortcut: "Ctrl+N", disabled: !tasksUsable, onSelect: actions.newTask },
    { label: t("notes.quick"), icon: "compose", shortcut: "Ctrl+L", disabled: !links.notes, onSelect: actions.quickNote },
    { label: t("shell.startFocus"), icon: "play", shortcut: "Ctrl+R", disabled: !storesStarted || !links.focus, onSelect: actions.startFocus },
    {
      label: t("shell.clearDisplay"),
      icon: "display",
      shortcut: "Ctrl+Shift+⌫",
      disabled: !links.notes,
      onSelect: actions.clearDisplay,
    },
    { label: t("shell.toggleSidebar"), icon: "sidebar", shortcut: "Ctrl+B", onSelect: actions.toggleSidebar },
    "separator",
    { label: t("shell.shortcuts"), icon: "keyboard", shortcut: "Ctrl+/", onSelect: openShortcuts },
    { label: t("support.title"), icon: "support", shortcut: "F1", onSelect: actions.support },
    "separator",
    { label: t("shell.quit"), icon: "quit", shortcut: "Ctrl+Q", onSelect: actions.quit },
  ];
}
