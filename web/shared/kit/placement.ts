// Placing a menu, popover or tooltip next to its anchor inside the window.
import { useCallback, useLayoutEffect, useState, type CSSProperties, type RefObject } from "react";

/** Distance kept between a floating element and the window's edges. */
export const WINDOW_MARGIN = 8;

export type Align = "start" | "end" | "center";

export interface Point {
  x: number;
  y: number;
}

/** An element, or a point in window coordinates (a context-menu press). */
export type Anchor = Element | Point;

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Placement {
  left: number;
  top: number;
  maxHeight: number;
}

export function isPoint(anchor: Anchor): anchor is Point {
  return !(anchor instanceof Element);
}

export function anchorBox(anchor: Anchor): Box {
  if (isPoint(anchor)) return { left: anchor.x, top: anchor.y, width: 0, height: 0 };
  const rect = anchor.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

function clamp(value: number, low: number, high: number): number {
  // When the element is larger than the room, the low edge wins.
  return Math.max(low, Math.min(value, high));
}

/** Where an element of `size` goes next to `anchor`: below by `gap`, or above when it does not fit below. */
export function placeNextTo(anchor: Box, size: Size, viewport: Size, align: Align, gap: number): Placement {
  const maxHeight = Math.max(0, viewport.height - 2 * WINDOW_MARGIN);
  const height = Math.min(size.height, maxHeight);

  let left =
    align === "start"
      ? anchor.left
      : align === "end"
        ? anchor.left + anchor.width - size.width
        : anchor.left + anchor.width / 2 - size.width / 2;
  left = clamp(left, WINDOW_MARGIN, viewport.width - WINDOW_MARGIN - size.width);

  const below = anchor.top + anchor.height + gap;
  const above = anchor.top - gap - height;
  let top = below;
  if (below + height > viewport.height - WINDOW_MARGIN && above >= WINDOW_MARGIN) top = above;
  top = clamp(top, WINDOW_MARGIN, viewport.height - WINDOW_MARGIN - height);

  return { left, top, maxHeight };
}

function viewportSize(): Size {
  return { width: window.innerWidth, height: window.innerHeight };
}

/**
 * Positions the element in `ref` (position: fixed) next to `anchor`. The element
 * stays hidden until it has been measured, and follows window resizes,
 * scrolling and changes of its own size.
 */
export function useAnchoredPosition(
  ref: RefObject<HTMLElement | null>,
  anchor: Anchor | null,
  align: Align,
  gap: number,
): CSSProperties {
  const [placement, setPlacement] = useState<Placement | null>(null);

  const measure = useCallback(() => {
    const element = ref.current;
    if (!element || !anchor) return;
    // Layout sizes, not the bounding box: the entry animation scales the element.
    const size = { width: element.offsetWidth, height: element.offsetHeight };
    const next = placeNextTo(anchorBox(anchor), size, viewportSize(), align, gap);
    setPlacement((current) =>
      current && current.left === next.left && current.top === next.top && current.maxHeight === next.maxHeight
        ? current
        : next,
    );
  }, [ref, anchor, align, gap]);

  useLayoutEffect(() => {
    measure();
    window.addEventListener("resize", measure);
    // A scrolling page moves the anchor; the element follows it.
    document.addEventListener("scroll", measure, { capture: true, passive: true });
    const element = ref.current;
    const observer = typeof ResizeObserver === "function" && element ? new ResizeObserver(() => measure()) : null;
    if (observer && element) observer.observe(element);
    return () => {
      window.removeEventListener("resize", measure);
      document.removeEventListener("scroll", measure, { capture: true });
      observer?.disconnect();
    };
  }, [measure, ref]);

  if (!placement) return { left: 0, top: 0, visibility: "hidden" };
  return { left: placement.left, top: placement.top, maxHeight: placement.maxHeight };
}
