// Pieces several card layouts share: the brand row (glyph, name and period) and the round
// icons beside the supporting results.
import type { MomentTheme } from "../momentProjection";
import { tintedGlyph } from "./artworkImages";
import { drawFittedText } from "./fittedText";
import { rgba } from "./themeArt";

export function drawGlyph(context: CanvasRenderingContext2D, colour: string, x: number, y: number, width: number, height: number, opacity: number): void {
  const glyph = tintedGlyph(colour);
  if (!glyph || opacity <= 0) return;
  context.save();
  context.globalAlpha *= opacity;
  context.drawImage(glyph, x, y, width, height);
  context.restore();
}

// The box's bottom is measured from the card's bottom edge.
export interface BrandRowBox {
  x: number;
  width: number;
  height: number;
  bottom: number;
}

export function drawBrandRow(
  context: CanvasRenderingContext2D,
  cardHeight: number,
  box: BrandRowBox,
  theme: MomentTheme,
  period: string,
  opacity: number,
  bounce: number,
): void {
  const top = cardHeight - box.bottom - box.height;
  const centre = top + box.height / 2;
  drawGlyph(context, rgba(theme.primary), box.x, centre + 14 - 27 - 3 * bounce, 48, 27, opacity);
  const line = (size: number) => ({ y: centre - size * 0.62, height: size * 1.3 });
  drawFittedText(context, "Qorvex", { x: box.x + 64, width: 250, ...line(28) }, { size: 28, weight: 600, colour: rgba(theme.primary), opacity });
  drawFittedText(context, period, { x: box.x + box.width - 400, width: 400, ...line(24) }, {
    size: 24,
    colour: rgba(theme.secondary),
    opacity,
    align: "right",
  });
}

export type SupportIconKind = "timer" | "checkmark" | "leaf";

export function supportIconKind(label: string, index: number): SupportIconKind {
  const lower = label.toLowerCase();
  if (["fokus", "focus", "фокус"].some((word) => lower.includes(word))) return "timer";
  return index === 0 ? "checkmark" : "leaf";
}

export function drawSupportIcon(
  context: CanvasRenderingContext2D,
  kind: SupportIconKind,
  cx: number,
  cy: number,
  colour: string,
  opacity: number,
  size = 44,
): void {
  if (opacity <= 0) return;
  const u = size / 4;
  context.save();
  context.globalAlpha *= opacity;
  context.translate(cx, cy);
  context.fillStyle = rgba(colour, 0.13);
  context.beginPath();
  context.arc(0, 0, size / 2, 0, Math.PI * 2);
  context.fill();
  context.strokeStyle = rgba(colour);
  context.lineWidth = 0.065 * size;
  context.lineCap = "round";
  context.lineJoin = "round";
  context.beginPath();
  if (kind === "timer") {
    context.arc(0, 0.12 * u, 0.82 * u, 0, Math.PI * 2);
    context.moveTo(0, 0.12 * u);
    context.lineTo(0, -0.38 * u);
    context.moveTo(-0.3 * u, -0.96 * u);
    context.lineTo(0.3 * u, -0.96 * u);
  } else if (kind === "checkmark") {
    context.moveTo(-0.78 * u, 0.02 * u);
    context.lineTo(-0.2 * u, 0.6 * u);
    context.lineTo(0.86 * u, -0.56 * u);
  } else {
    context.moveTo(-0.8 * u, 0.8 * u);
    context.bezierCurveTo(-0.95 * u, -0.4 * u, -0.1 * u, -0.95 * u, 0.9 * u, -0.9 * u);
    context.bezierCurveTo(0.95 * u, 0.15 * u, 0.25 * u, 0.95 * u, -0.8 * u, 0.8 * u);
    context.closePath();
    context.moveTo(-0.8 * u, 0.8 * u);
    context.lineTo(0.25 * u, -0.2 * u);
  }
  context.stroke();
  context.restore();
}
