import { describe, expect, it } from "vitest";
import { placeNextTo, type Align, type Box } from "./placement";

const viewport = { width: 1000, height: 700 };
const menu = { width: 200, height: 150 };

function box(left: number, top: number, width = 40, height = 30): Box {
  return { left, top, width, height };
}

describe("placeNextTo", () => {
  it.each<[string, Box, Align, number, { left: number; top: number }]>([
    ["end aligns the right edges, below by the gap", box(300, 100), "end", 4, { left: 140, top: 134 }],
    ["start aligns the left edges", box(300, 100), "start", 4, { left: 300, top: 134 }],
    ["center aligns the centres", box(300, 100), "center", 6, { left: 220, top: 136 }],
    ["kept 8 px inside on the left", box(10, 100), "end", 4, { left: 8, top: 134 }],
    ["kept 8 px inside on the right", box(900, 100), "start", 4, { left: 792, top: 134 }],
    // Bottom-right corner: flips above the anchor and stays 8 px inside.
    ["bottom-right corner opens above", box(950, 640), "start", 4, { left: 792, top: 486 }],
    ["a point anchor near the bottom opens above it", box(500, 690, 0, 0), "start", 4, { left: 500, top: 536 }],
    ["no room above either: held 8 px from the bottom", box(300, 100, 40, 560), "start", 4, { left: 300, top: 542 }],
  ])("%s", (_name, anchor, align, gap, expected) => {
    const placed = placeNextTo(anchor, menu, viewport, align, gap);
    expect({ left: placed.left, top: placed.top }).toEqual(expected);
    expect(placed.maxHeight).toBe(684);
  });

  it("caps an element taller than the window at the window height minus 16 and pins it at the top", () => {
    const placed = placeNextTo(box(300, 300), { width: 200, height: 2000 }, viewport, "start", 4);
    expect(placed).toEqual({ left: 300, top: 8, maxHeight: 684 });
  });
});
