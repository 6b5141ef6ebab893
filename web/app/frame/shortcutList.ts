// The key bindings as the shortcuts dialog lists them. The keys themselves are handled by the
// main window's key handler; this is what the user is told.
import type { QuickNoteShortcut } from "../../shared/settings/fields";
import { superKeyName } from "../../shared/texts/platformWording";

export interface ShortcutRow {
  // Text keys, joined by " · " when there are two.
  labels: readonly string[];
  keys: readonly string[];
}

// How a key is written on its key cap: Backspace as the symbol printed on the key, so that
// three key caps still leave room for the label in a column of the dialog.
export function keyCap(key: string): string {
  return key === "Backspace" ? "⌫" : key;
}

const BEFORE_GLOBAL: readonly ShortcutRow[] = [
  { labels: ["workflow.newTask"], keys: ["Ctrl", "N"] },
  { labels: ["notes.quick"], keys: ["Ctrl", "L"] },
];

const AFTER_GLOBAL: readonly ShortcutRow[] = [
  { labels: ["shell.startFocus"], keys: ["Ctrl", "R"] },
  { labels: ["shell.clearDisplay"], keys: ["Ctrl", "Shift", "Backspace"] },
  { labels: ["shell.toggleSidebar"], keys: ["Ctrl", "B"] },
  { labels: ["sidebar.settings"], keys: ["Ctrl", ","] },
  { labels: ["support.title"], keys: ["F1"] },
  { labels: ["shell.quit"], keys: ["Ctrl", "Q"] },
];

// The system-wide quick-note shortcut is listed while one is chosen; the Super key is written
// as this desktop names it.
export function shortcutRows(quickNoteShortcut: QuickNoteShortcut, superKey: string = superKeyName()): ShortcutRow[] {
  const rows = [...BEFORE_GLOBAL];
  if (quickNoteShortcut !== "off") {
    const keys = quickNoteShortcut.split("+").map((key) => (key === "Super" ? superKey : key));
    rows.push({ labels: ["notes.quick", "win.shortcut"], keys });
  }
  return [...rows, ...AFTER_GLOBAL];
}
