// The shared overlays of a window: one menu and one confirmation at a time,
// rendered by OverlayHost.
import type { ReactNode } from "react";
import type { KitIconName } from "./icons";
import type { Anchor } from "./placement";
import { createStore } from "./store";

export interface MenuHeader {
  header: true;
  label: string;
}

export interface MenuAction {
  label: string;
  icon?: KitIconName;
  /** Hint text at the right, e.g. "Ctrl+N". */
  shortcut?: string;
  /** Present (true or false) to give the item a check column. */
  checked?: boolean;
  disabled?: boolean;
  danger?: boolean;
  onSelect?: () => void;
}

export type MenuItem = "separator" | MenuHeader | MenuAction;

export interface OpenMenu {
  /** Grows with every opened menu, so a reopened menu starts afresh. */
  id: number;
  anchor: Anchor;
  items: readonly MenuItem[];
  minWidth?: number;
}

export interface ConfirmOptions {
  title: string;
  message?: ReactNode;
  /** Defaults to the kit's "confirm" text. */
  confirmLabel?: string;
  /** Defaults to the kit's "cancel" text. */
  cancelLabel?: string;
  danger?: boolean;
}

export interface OpenConfirm extends ConfirmOptions {
  id: number;
  /** Answers the confirmation and closes it; later answers are ignored. */
  resolve: (answer: boolean) => void;
}

export interface OverlayState {
  menu: OpenMenu | null;
  confirm: OpenConfirm | null;
}

export const OverlayStore = createStore<OverlayState>(() => ({ menu: null, confirm: null }));

let menuCounter = 0;
let confirmCounter = 0;

export function openMenu(anchor: Anchor, items: readonly MenuItem[], minWidth?: number): void {
  menuCounter += 1;
  OverlayStore.setState({ menu: { id: menuCounter, anchor, items, minWidth } });
}

export function closeMenu(): void {
  if (OverlayStore.getState().menu) OverlayStore.setState({ menu: null });
}

export function isMenuOpen(): boolean {
  return OverlayStore.getState().menu !== null;
}

/** Opens the menu at `anchor`, or closes it when it is already open there (a second click on a menu button). */
export function toggleMenu(anchor: Anchor, items: readonly MenuItem[], minWidth?: number): void {
  if (OverlayStore.getState().menu?.anchor === anchor) closeMenu();
  else openMenu(anchor, items, minWidth);
}

export function isMenuAction(item: MenuItem): item is MenuAction {
  return item !== "separator" && !("header" in item);
}

/** Asks a yes-or-no question; resolves true for the confirm button, false for anything else. */
export function confirmDialog(options: ConfirmOptions): Promise<boolean> {
  return new Promise<boolean>((resolvePromise) => {
    let settled = false;
    confirmCounter += 1;
    const entry: OpenConfirm = {
      ...options,
      id: confirmCounter,
      resolve: (answer) => {
        if (settled) return;
        settled = true;
        if (OverlayStore.getState().confirm === entry) OverlayStore.setState({ confirm: null });
        resolvePromise(answer);
      },
    };
    const previous = OverlayStore.getState().confirm;
    OverlayStore.setState({ confirm: entry, menu: null });
    // Only one question is on screen; an older one that was never answered counts as declined.
    previous?.resolve(false);
  });
}
