// Closing a menu or popover: a press outside, Escape, or the window losing focus.
import { useEffect, useRef, type RefObject } from "react";
import { isMenuOpen } from "./overlayStore";
import type { Anchor } from "./placement";

export type DismissKind = "menu" | "popover";

export interface DismissOptions {
  open: boolean;
  ref: RefObject<HTMLElement | null>;
  anchor: Anchor | null;
  onClose: () => void;
  kind: DismissKind;
}

// A popover stays open for presses in a menu (often one it opened) and in a
// dialog (a confirmation it asked for, or the dialog it sits in).
function pressKeepsPopover(target: Element): boolean {
  return target.closest(".h-flyout, .h-dialog") !== null;
}

export function useDismiss({ open, ref, anchor, onClose, kind }: DismissOptions): void {
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    if (!open) return;

    // Capture phase, so a press or key inside some other component that stops
    // propagation still reaches us first.
    const onPress = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Node)) return;
      if (ref.current?.contains(target)) return;
      if (anchor instanceof Element && anchor.contains(target)) return;
      if (kind === "popover" && target instanceof Element && pressKeepsPopover(target)) return;
      close.current();
    };

    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.isComposing) return;
      // An open menu takes Escape before the popover under it.
      if (kind === "popover" && (event.defaultPrevented || isMenuOpen())) return;
      event.preventDefault();
      event.stopPropagation();
      close.current();
    };

    const onBlur = () => close.current();

    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey, true);
    window.addEventListener("blur", onBlur);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey, true);
      window.removeEventListener("blur", onBlur);
    };
  }, [open, ref, anchor, kind]);
}
