// The rules of the sidebar's resize handle and mode switch. A drag that starts compact may
// pull the sidebar out to full width; one that starts expanded never makes it compact.
import { SIDEBAR_COMPACT_WIDTH, SIDEBAR_MAX_WIDTH, SIDEBAR_MIN_WIDTH, type SidebarMode } from "../../shared/settings/fields";

export interface SidebarDrag {
  startX: number;
  startWidth: number;
  startedCompact: boolean;
}

export function beginSidebarDrag(mode: SidebarMode, width: number, pointerX: number): SidebarDrag {
  const startedCompact = mode === "compact";
  return { startX: pointerX, startWidth: startedCompact ? SIDEBAR_COMPACT_WIDTH : width, startedCompact };
}

// The width while dragging, in whole pixels.
export function dragWidth(drag: SidebarDrag, pointerX: number): number {
  const lowest = drag.startedCompact ? SIDEBAR_COMPACT_WIDTH : SIDEBAR_MIN_WIDTH;
  const width = Math.round(drag.startWidth + pointerX - drag.startX);
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(lowest, width));
}

// Below the expanded minimum (only reachable from compact) the sidebar draws compact.
export function drawsCompact(width: number): boolean {
  return width < SIDEBAR_MIN_WIDTH;
}

// What the release stores: compact without a width, or expanded at the dragged width.
export function endSidebarDrag(drag: SidebarDrag, width: number): { mode: SidebarMode; width: number | null } {
  if (drag.startedCompact && drawsCompact(width)) return { mode: "compact", width: null };
  return { mode: "expanded", width };
}

// Ctrl+B and the menu cycle through all three modes.
export function nextSidebarMode(mode: SidebarMode): SidebarMode {
  if (mode === "expanded") return "compact";
  if (mode === "compact") return "hidden";
  return "expanded";
}

// The sidebar's own button and a double click on the handle switch between the two shown modes.
export function toggledShownMode(mode: SidebarMode): SidebarMode {
  return mode === "expanded" ? "compact" : "expanded";
}
