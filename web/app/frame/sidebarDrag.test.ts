import { describe, expect, it } from "vitest";
import type { SidebarMode } from "../../shared/settings/fields";
import { beginSidebarDrag, dragWidth, drawsCompact, endSidebarDrag, nextSidebarMode, toggledShownMode } from "./sidebarDrag";

describe("dragging the sidebar's edge", () => {
  // mode and stored width at the press, pointer movement -> width while dragged, drawn
  // compact, and what the release stores
  it.each<[SidebarMode, number, number, number, boolean, { mode: SidebarMode; width: number | null }]>([
    ["expanded", 236, -100, 220, false, { mode: "expanded", width: 220 }],
    ["expanded", 236, 40, 276, false, { mode: "expanded", width: 276 }],
    ["expanded", 300, 500, 320, false, { mode: "expanded", width: 320 }],
    ["expanded", 236, 12.6, 249, false, { mode: "expanded", width: 249 }],
    ["compact", 300, 164, 250, false, { mode: "expanded", width: 250 }],
    ["compact", 300, 64, 150, true, { mode: "compact", width: null }],
    ["compact", 300, -50, 86, true, { mode: "compact", width: null }],
    ["compact", 236, 134, 220, false, { mode: "expanded", width: 220 }],
    ["compact", 236, 133, 219, true, { mode: "compact", width: null }],
  ])("from %s at %d moved by %d: width %d, compact %s, stores %j", (mode, stored, moved, width, compact, stored_) => {
    const drag = beginSidebarDrag(mode, stored, 500);
    const dragged = dragWidth(drag, 500 + moved);
    expect(dragged).toBe(width);
    expect(drawsCompact(dragged)).toBe(compact);
    expect(endSidebarDrag(drag, dragged)).toEqual(stored_);
  });
});

describe("switching modes", () => {
  it.each<[SidebarMode, SidebarMode, SidebarMode]>([
    ["expanded", "compact", "compact"],
    ["compact", "hidden", "expanded"],
    ["hidden", "expanded", "expanded"],
  ])("%s: the shortcut gives %s, the sidebar button %s", (mode, next, toggled) => {
    expect(nextSidebarMode(mode)).toBe(next);
    expect(toggledShownMode(mode)).toBe(toggled);
  });
});
