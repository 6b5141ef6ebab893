// Where each confetti piece is at a moment of the celebration. Pseudo-random but fixed for a
// seed, so each celebration throws its own pattern and a redraw never jumps.

export const CONFETTI_SECONDS = 3.2;
export const CONFETTI_COUNT = 72;
export const CONFETTI_COLOURS = ["#0A84FF", "#45B370", "#E8A33B", "#E06E8C"] as const;

export interface ConfettiPiece {
  x: number;
  y: number;
  // The piece is `width` wide and 1.8 times that high.
  width: number;
  rotation: number;
  // Vertical scale, for the flutter.
  squash: number;
  opacity: number;
  colour: string;
}

function fraction(value: number): number {
  return value - Math.floor(value);
}

export function confettiRandom(seed: number, a: number, b: number): number {
  return fraction(Math.abs(Math.sin(a * 73 + seed * 37 + b * 19) * 43758.5453));
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

// The pieces in the air `elapsed` seconds after the start, in an area of the given size.
export function confettiPieces(seed: number, elapsed: number, width: number, height: number): ConfettiPiece[] {
  const pieces: ConfettiPiece[] = [];
  if (elapsed >= CONFETTI_SECONDS) return pieces;
  const fade = clamp((CONFETTI_SECONDS - elapsed) / 0.7, 0, 1);
  for (let n = 0; n < CONFETTI_COUNT; n += 1) {
    const u = (b: number) => confettiRandom(seed, n, b);
    const t = elapsed - 0.24 * u(3);
    if (t <= 0) continue;
    const fromLeft = n % 2 === 0;
    const startX = (fromLeft ? 0.18 : 0.82) * width;
    const speedX = (55 + 120 * u(7)) * (fromLeft ? 1 : -1);
    const speedY = -(150 + 140 * u(11));
    pieces.push({
      x: startX + speedX * t + 12 * Math.sin(4 * t + n),
      y: 0.42 * height + speedY * t + 155 * t * t,
      width: 4 + 4 * u(17),
      rotation: t * (3 + 5 * u(19)),
      squash: 0.25 + 0.75 * Math.abs(Math.cos(7 * t + n)),
      opacity: 0.9 * Math.min(1, t / 0.08) * fade,
      colour: CONFETTI_COLOURS[n % CONFETTI_COLOURS.length],
    });
  }
  return pieces;
}
