// The art behind each theme's texts: Pulse's ring of dots, Liquid's fill, Sprint's ticks and
// Spark's disc. The geometry is kept apart from the drawing so it can be checked alone.
import { effectiveTheme, goalFraction, type MomentProjection, type MomentTheme } from "../momentProjection";
import { tintedGlyph } from "./artworkImages";
import type { Timeline } from "./momentTimeline";

export const RING_INACTIVE = "#314139";
export const LIQUID_BOTTOM = "#003550";
export const LIQUID_SURFACE = "#0075AD";
export const TICK_INACTIVE = "#59483E";
export const MAX_TICKS = 28;

export function rgba(hex: string, alpha = 1): string {
  const value = Number.parseInt(hex.replace("#", ""), 16);
  return `rgba(${(value >> 16) & 255}, ${(value >> 8) & 255}, ${value & 255}, ${alpha})`;
}

export interface RingDot {
  x: number;
  y: number;
  active: boolean;
}

// Dots along a rounded rectangle inset from the card, from the top left clockwise; the first
// goal-fraction of them are lit.
export function ringDots(device: boolean, width: number, height: number, lit: number): RingDot[] {
  const inset = device ? 12 : 32;
  const r = device ? 26 : 94;
  const spacing = device ? 9 : 15;
  const w = width - 2 * inset;
  const h = height - 2 * inset;
  const arc = (Math.PI * r) / 2;
  // Each piece: its length and the point at a distance along it.
  const corner = (cx: number, cy: number, from: number) => (d: number) => {
    const angle = from + d / r;
    return [cx + r * Math.cos(angle), cy + r * Math.sin(angle)] as const;
  };
  const line = (x: number, y: number, dx: number, dy: number) => (d: number) => [x + dx * d, y + dy * d] as const;
  const left = inset;
  const top = inset;
  const right = inset + w;
  const bottom = inset + h;
  const pieces: Array<[number, (d: number) => readonly [number, number]]> = [
    [w - 2 * r, line(left + r, top, 1, 0)],
    [arc, corner(right - r, top + r, -Math.PI / 2)],
    [h - 2 * r, line(right, top + r, 0, 1)],
    [arc, corner(right - r, bottom - r, 0)],
    [w - 2 * r, line(right - r, bottom, -1, 0)],
    [arc, corner(left + r, bottom - r, Math.PI / 2)],
    [h - 2 * r, line(left, bottom - r, 0, -1)],
    [arc, corner(left + r, top + r, Math.PI)],
  ];
  const perimeter = pieces.reduce((sum, [length]) => sum + length, 0);
  const count = Math.floor(perimeter / spacing);
  const dots: RingDot[] = [];
  for (let index = 0; index < count; index += 1) {
    let distance = index * spacing;
    let piece = 0;
    while (piece < pieces.length - 1 && distance > pieces[piece][0]) {
      distance -= pieces[piece][0];
      piece += 1;
    }
    const [x, y] = pieces[piece][1](distance);
    dots.push({ x, y, active: index / count < lit });
  }
  return dots;
}

export interface Tick {
  x: number;
  y: number;
  length: number;
  thickness: number;
  alpha: number;
  active: boolean;
}

// One tick per five focus minutes, at most 28; every fourth a long one.
export function sprintTicks(device: boolean, focusMinutes: number, progress: number): Tick[] {
  if (focusMinutes < 5) return [];
  const count = Math.min(MAX_TICKS, Math.floor(focusMinutes / 5));
  const thickness = device ? 1 : 2;
  return Array.from({ length: count }, (_, f) => {
    const long = f % 4 === 0;
    return {
      x: device ? 21 : 57,
      y: (device ? 70 + (f / 27) * 148 : 237 + (f / 27) * 688) - thickness,
      length: long ? (device ? 15 : 40) : device ? 7 : 22,
      thickness,
      alpha: long ? 0.9 : 0.55,
      active: progress > f / count,
    };
  });
}

function drawLiquid(context: CanvasRenderingContext2D, width: number, height: number, fraction: number, timeline: Timeline): void {
  const level = height * fraction * timeline.progress;
  if (level <= 0) return;
  const surface = height - level;
  const wave = timeline.finished ? 0 : Math.sin(timeline.progress * Math.PI);
  const swing = height * 0.012 * wave;
  const gradient = context.createLinearGradient(0, height, 0, surface);
  gradient.addColorStop(0, LIQUID_BOTTOM);
  gradient.addColorStop(1, LIQUID_SURFACE);
  context.fillStyle = gradient;
  context.beginPath();
  context.moveTo(0, height);
  context.lineTo(0, surface);
  context.bezierCurveTo(width / 3, surface - swing, (2 * width) / 3, surface + swing, width, surface);
  context.lineTo(width, height);
  context.closePath();
  context.fill();
}

function drawSpark(context: CanvasRenderingContext2D, device: boolean, height: number, theme: MomentTheme, timeline: Timeline): void {
  const r = device ? 46 : 172;
  const cx = device ? 367 : 900;
  const cy = height - (device ? 119 : 259);
  const scaled = r * (1 + Math.sin(timeline.progress * Math.PI) * 0.055);
  context.fillStyle = rgba(theme.accent);
  context.beginPath();
  context.arc(cx, cy, scaled, 0, Math.PI * 2);
  context.fill();
  const glyph = tintedGlyph(rgba(theme.background));
  if (glyph) context.drawImage(glyph, cx - 0.53 * r, cy - 0.29 * r, 1.06 * r, 0.58 * r);
}

export function drawThemeArt(
  context: CanvasRenderingContext2D,
  projection: MomentProjection,
  theme: MomentTheme,
  size: { width: number; height: number; device: boolean },
  timeline: Timeline,
): void {
  const { width, height, device } = size;
  const themeId = effectiveTheme(projection);
  context.save();
  context.globalAlpha *= timeline.accent;
  if (themeId === 0 && projection.goal) {
    const diameter = device ? 2 : 4;
    for (const dot of ringDots(device, width, height, goalFraction(projection.goal) * timeline.progress)) {
      context.fillStyle = dot.active ? rgba(theme.accent) : RING_INACTIVE;
      context.beginPath();
      context.arc(dot.x, dot.y, diameter / 2, 0, Math.PI * 2);
      context.fill();
    }
  } else if (themeId === 1 && projection.goal) {
    context.globalAlpha = 1;
    drawLiquid(context, width, height, goalFraction(projection.goal), timeline);
  } else if (themeId === 2) {
    const base = context.globalAlpha;
    for (const tick of sprintTicks(device, projection.focusMinutes, timeline.progress)) {
      context.globalAlpha = base * tick.alpha;
      context.fillStyle = tick.active ? rgba(theme.accent) : TICK_INACTIVE;
      context.fillRect(tick.x, tick.y, tick.length, tick.thickness);
    }
  } else if (themeId === 3) {
    drawSpark(context, device, height, theme, timeline);
  }
  context.restore();
}
