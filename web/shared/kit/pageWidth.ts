// Width classes for page bodies. The embedded engine (Chromium 102) has no
// container queries, so a page that changes its grid by the width it is given
// reads classes such as "below-600" set here from a size observer.
import { useLayoutEffect, type RefObject } from "react";

/** The widths at which pages change their grids (Today metrics 600, statistics metrics 720). */
export const PAGE_WIDTH_STEPS: readonly number[] = [600, 720];

/** Sets "below-N" on the element for every step N wider than `width`, and clears the others. */
export function applyWidthClasses(element: Element, width: number, steps: readonly number[]): void {
  for (const step of steps) element.classList.toggle(`below-${step}`, width < step);
}

// The content box, as a size container (or a size observer) would measure it.
export function contentWidth(element: HTMLElement): number {
  const style = getComputedStyle(element);
  return element.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
}

export function usePageWidthClasses(
  ref: RefObject<HTMLElement | null>,
  steps: readonly number[] = PAGE_WIDTH_STEPS,
): void {
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    applyWidthClasses(element, contentWidth(element), steps);
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver((entries) => {
      for (const entry of entries) applyWidthClasses(element, entry.contentRect.width, steps);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, steps]);
}
