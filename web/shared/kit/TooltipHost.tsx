import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { WINDOW_MARGIN, type Box, type Size } from "./placement";

export const TOOLTIP_DELAY_MS = 650;
const MAX_WIDTH = 300;
const GAP_BELOW = 8;
const RISE_ABOVE = 34;
const BOTTOM_ROOM = 40;

export interface TooltipPlacement {
  left: number;
  top: number;
  /** The estimated width the placement assumed. */
  width: number;
}

/**
 * Where a tooltip goes before it is measured: its width estimated from the
 * text, centred under the element, or above it near the window's bottom.
 */
export function placeTooltip(box: Box, text: string, viewport: Size): TooltipPlacement {
  const width = Math.min(MAX_WIDTH, text.length * 6.6 + 20);
  const centred = box.left + box.width / 2 - width / 2;
  const left = Math.max(WINDOW_MARGIN, Math.min(centred, viewport.width - WINDOW_MARGIN - width));
  const bottom = box.top + box.height;
  const top = bottom + GAP_BELOW > viewport.height - BOTTOM_ROOM ? box.top - RISE_ABOVE : bottom + GAP_BELOW;
  return { left, top, width };
}

interface ShownTip extends TooltipPlacement {
  text: string;
}

/** Shows the `data-tip` text of the element under the pointer after a pause. */
export function TooltipHost() {
  const [tip, setTip] = useState<ShownTip | null>(null);

  useEffect(() => {
    let current: Element | null = null;
    let timer: number | undefined;

    const hide = () => {
      window.clearTimeout(timer);
      timer = undefined;
      setTip(null);
    };

    const onOver = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target.closest("[data-tip]") : null;
      if (target === current) return;
      hide();
      current = target;
      if (!target) return;
      timer = window.setTimeout(() => {
        timer = undefined;
        const text = target.getAttribute("data-tip");
        if (!target.isConnected || current !== target || !text) return;
        const rect = target.getBoundingClientRect();
        const box = { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
        setTip({ text, ...placeTooltip(box, text, { width: window.innerWidth, height: window.innerHeight }) });
      }, TOOLTIP_DELAY_MS);
    };

    const onBlur = () => {
      current = null;
      hide();
    };

    document.addEventListener("mouseover", onOver, true);
    document.addEventListener("mousedown", hide, true);
    document.addEventListener("wheel", hide, { capture: true, passive: true });
    window.addEventListener("blur", onBlur);
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("mouseover", onOver, true);
      document.removeEventListener("mousedown", hide, true);
      document.removeEventListener("wheel", hide, { capture: true });
      window.removeEventListener("blur", onBlur);
    };
  }, []);

  if (!tip) return null;
  // The estimated box is laid out; the bubble is centred in it at its real width.
  return createPortal(
    <div className="h-tooltip-slot" style={{ left: tip.left, top: tip.top, width: tip.width }}>
      <div className="h-tooltip" role="tooltip">
        {tip.text}
      </div>
    </div>,
    document.body,
  );
}
