import { describe, expect, it } from "vitest";
import { CONFETTI_COLOURS, CONFETTI_COUNT, confettiPieces, confettiRandom } from "./confettiPieces";

const W = 1000;
const H = 600;

describe("confetti", () => {
  it("throws no piece before its own delay and every piece once all delays have passed", () => {
    const early = confettiPieces(1, 0.001, W, H).length;
    expect(early).toBeLessThan(CONFETTI_COUNT);
    expect(confettiPieces(1, 0.25, W, H)).toHaveLength(CONFETTI_COUNT);
  });

  it("is gone at 3.2 seconds and fades out before", () => {
    expect(confettiPieces(1, 3.2, W, H)).toEqual([]);
    const late = confettiPieces(1, 3.1, W, H);
    expect(Math.max(...late.map((piece) => piece.opacity))).toBeLessThanOrEqual(0.9 * (0.1 / 0.7) + 1e-9);
    const middle = confettiPieces(1, 1, W, H);
    expect(Math.max(...middle.map((piece) => piece.opacity))).toBeCloseTo(0.9);
  });

  it.each([
    [4, 0.18, 1],
    [5, 0.82, -1],
  ])("places piece %i from %s of the width, moving %i, under gravity", (n, start, direction) => {
    const seed = 7;
    const u = (b: number) => confettiRandom(seed, n, b);
    const elapsed = 1.1;
    const t = elapsed - 0.24 * u(3);
    const piece = confettiPieces(seed, elapsed, W, H)[n];
    expect(piece.x).toBeCloseTo(start * W + direction * (55 + 120 * u(7)) * t + 12 * Math.sin(4 * t + n));
    expect(piece.y).toBeCloseTo(0.42 * H - (150 + 140 * u(11)) * t + 155 * t * t);
    expect(piece.width).toBeCloseTo(4 + 4 * u(17));
    expect(piece.rotation).toBeCloseTo(t * (3 + 5 * u(19)));
    expect(piece.squash).toBeCloseTo(0.25 + 0.75 * Math.abs(Math.cos(7 * t + n)));
    expect(piece.colour).toBe(CONFETTI_COLOURS[n % 4]);
  });

  it("keeps random values in [0, 1) and differs between seeds", () => {
    for (let a = 0; a < 50; a += 1) {
      const value = confettiRandom(a, a * 3, a % 7);
      expect(value).toBeGreaterThanOrEqual(0);
      expect(value).toBeLessThan(1);
    }
    expect(confettiPieces(1, 1, W, H)[0].x).not.toBeCloseTo(confettiPieces(2, 1, W, H)[0].x);
  });
});
