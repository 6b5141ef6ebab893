import { describe, expect, it } from "vitest";
import { fitText, wrapText } from "./fittedText";
import { timelineAt } from "./momentTimeline";
import { pixelCell, pixelSquares } from "./pixelText";
import { ringDots, sprintTicks } from "./themeArt";

const halfSize = (text: string, size: number) => [...text].length * size * 0.5;

describe("the entrance timeline", () => {
  it.each([
    // seconds, element, expected progress
    [0, "surface", 0],
    [0.175, "surface", 0.5],
    [0.35, "surface", 1],
    [0.1, "accent", 0],
    [0.45, "accent", 0.5],
    [1.0, "metric", 0.5],
    [0.9 + 0.85 * 0.25, "progress", 0.25 * 0.25 * (3 - 0.5)],
    [1.95, "support", 1],
    [1.85, "mark", 0.5],
  ] as const)("at %s s %s is %s", (seconds, element, expected) => {
    expect(timelineAt({ seconds, reducedMotion: false })[element]).toBeCloseTo(expected, 6);
  });

  it("bounces with the mark until the end, and not at all when finished or reduced", () => {
    expect(timelineAt({ seconds: 1.85, reducedMotion: false }).bounce).toBeCloseTo(1, 6);
    expect(timelineAt({ seconds: 1.85, reducedMotion: false }).finished).toBe(false);
    for (const state of [{ seconds: 2.2, reducedMotion: false }, { seconds: 0, reducedMotion: true }]) {
      const t = timelineAt(state);
      expect(t).toMatchObject({ finished: true, bounce: 0, surface: 1, accent: 1, metric: 1, progress: 1, support: 1, mark: 1 });
    }
  });
});

describe("pixel numbers", () => {
  it.each([
    // text, box, cell
    ["10:30 /100", { width: 254, height: 70 }, 4],
    ["7", { width: 254, height: 70 }, 10],
    ["1:30", { width: 228, height: 49 }, 7],
    ["123456789012345678901234567890", { width: 100, height: 70 }, 0],
  ])("%j in %j uses cells of %i", (text, box, cell) => {
    expect(pixelCell(text, box)).toBe(cell);
  });

  it("draws each set bit as a three-quarter square at its column, sweeping in from the left", () => {
    const box = { x: 10.5, y: 20, width: 110, height: 70 };
    const squares = pixelSquares("1\u22121", box, 1);
    // "1" has 10 set bits, "-" 5: the minus sign is drawn as "-". The cell is 6 (110 / 17).
    expect(squares).toHaveLength(25);
    expect(squares[0]).toEqual({ x: 22, y: 20, size: 4, opacity: 1 });
    const minus = squares.filter((square) => square.y === 20 + 3 * 6 && square.x >= 10 + 6 * 6 && square.x < 10 + 12 * 6);
    expect(minus.map((square) => square.x)).toEqual([46, 52, 58, 64, 70]);
    const half = pixelSquares("1-1", box, 0.5);
    const leftmost = half.reduce((a, b) => (a.x < b.x ? a : b));
    const rightmost = half.reduce((a, b) => (a.x > b.x ? a : b));
    expect(leftmost.opacity).toBeGreaterThan(rightmost.opacity);
    expect(pixelSquares("1", box, 0).every((square) => square.opacity === 0)).toBe(true);
  });

  it("leaves a gap for characters without a glyph and draws nothing when the cell is below 1", () => {
    expect(pixelSquares("1x1", { x: 0, y: 0, width: 170, height: 70 }, 1)).toHaveLength(20);
    expect(pixelSquares("1", { x: 0, y: 0, width: 4, height: 6 }, 1)).toEqual([]);
  });
});

describe("fitted text", () => {
  it("shrinks a long one-line title to three quarters of its size and ends it with an ellipsis", () => {
    const fitted = fitText("A very long moment title that will not fit the device at all", { width: 358, height: 25 }, 16, 1, halfSize);
    expect(fitted.size).toBe(12);
    expect(fitted.lines).toHaveLength(1);
    expect(fitted.lines[0].endsWith("…")).toBe(true);
    expect(halfSize(fitted.lines[0], 12)).toBeLessThanOrEqual(358);
    expect(fitted.lines[0]).not.toMatch(/ …$/);
  });

  it("keeps a text that fits at its size and shrinks only as far as needed", () => {
    expect(fitText("Daily win", { width: 358, height: 25 }, 16, 1, halfSize)).toEqual({ size: 16, lines: ["Daily win"] });
    // 40 characters need 14 units at most to fit 280 wide.
    expect(fitText("x".repeat(40), { width: 280, height: 25 }, 16, 1, halfSize).size).toBe(14);
  });

  it("wraps several lines within the box height, shrinking until they fit", () => {
    // Two lines need 33 units to fit 80 high; 38 and 37 would need 91 and 89.
    expect(fitText("Your recorded result so far", { width: 400, height: 80 }, 38, 2, halfSize)).toEqual({
      size: 33,
      lines: ["Your recorded result so", "far"],
    });
    // Lines that never fit stay at three quarters of the size and are clipped by the box.
    expect(fitText("Your recorded result so far today", { width: 200, height: 66 }, 38, 2, halfSize).size).toBe(29);
  });

  it.each([
    ["two words  apart", 8, ["two", "words", "apart"]],
    ["first line\nsecond", 20, ["first line", "second"]],
    ["abcdefghij", 4, ["abcd", "efgh", "ij"]],
    ["ok abcdefghij", 4, ["ok", "abcd", "efgh", "ij"]],
  ])("wraps %j at %i characters as %j", (text, characters, lines) => {
    expect(wrapText(text, characters, (line) => [...line].length)).toEqual(lines);
  });
});

describe("theme art", () => {
  it("lights the first two thirds of Pulse's ring dots clockwise from the top left for a goal of 2 of 3", () => {
    for (const [device, width, height] of [[true, 456, 280], [false, 1080, 1080]] as const) {
      const dots = ringDots(device, width, height, 2 / 3);
      const lit = dots.filter((dot) => dot.active).length;
      expect(Math.abs(lit - (dots.length * 2) / 3)).toBeLessThanOrEqual(1);
      expect(dots.slice(0, lit).every((dot) => dot.active)).toBe(true);
      const inset = device ? 12 : 32;
      const radius = device ? 26 : 94;
      expect(dots[0]).toMatchObject({ x: inset + radius, y: inset });
      // Clockwise: along the top to the right first, then down the right side.
      expect(dots[1].x).toBeGreaterThan(dots[0].x);
      const rightSide = dots.find((dot) => Math.abs(dot.x - (width - inset)) < 0.01);
      expect(rightSide && dots.indexOf(rightSide)).toBeLessThan(dots.length / 2);
    }
    const spacing = 9;
    const perimeter = 2 * (432 + 256) - 8 * 26 + 2 * Math.PI * 26;
    expect(ringDots(true, 456, 280, 0)).toHaveLength(Math.floor(perimeter / spacing));
  });

  it.each([
    [4, 0],
    [7, 1],
    [50, 10],
    [200, 28],
  ])("gives Sprint %i focus minutes %i ticks", (minutes, count) => {
    expect(sprintTicks(true, minutes, 1)).toHaveLength(count);
  });

  it("places Sprint's ticks down the left edge, every fourth long, lit as the progress passes them", () => {
    const ticks = sprintTicks(false, 200, 0.5);
    expect(ticks[0]).toMatchObject({ x: 57, y: 235, length: 40, thickness: 2, alpha: 0.9, active: true });
    expect(ticks[1]).toMatchObject({ length: 22, alpha: 0.55 });
    expect(ticks[27].y).toBeCloseTo(237 + 688 - 2, 6);
    expect(ticks.filter((tick) => tick.active)).toHaveLength(14);
    expect(sprintTicks(true, 200, 1)[27]).toMatchObject({ x: 21, y: 70 + 148 - 1, length: 7 });
  });
});
