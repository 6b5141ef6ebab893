// A moment card drawn on a canvas in artwork units: the device's display, a square card and
// a tall story. The same drawing serves the previews, the PNG and the PDF's card.
import { deviceMetricText, deviceMomentView, deviceUnitText } from "../deviceMoment";
import { effectiveTheme, goalPercent, MOMENT_THEMES, type MomentProjection } from "../momentProjection";
import { ReportText } from "../reportText";
import { artworkImagesReady, glowImage, newCanvas } from "./artworkImages";
import { drawBrandRow, drawGlyph, drawSupportIcon, supportIconKind } from "./cardParts";
import { drawFittedText } from "./fittedText";
import { ARTWORK_FORMATS, FINAL_FRAME, timelineAt, type ArtworkFormat, type ArtworkState, type Timeline } from "./momentTimeline";
import { drawPixelText } from "./pixelText";
import { drawThemeArt, rgba } from "./themeArt";

function drawGlow(context: CanvasRenderingContext2D, themeId: number, width: number, height: number, opacity: number): void {
  const glow = glowImage(themeId);
  if (!glow || opacity <= 0) return;
  context.save();
  context.globalAlpha *= opacity;
  // The glow is small and stretched far; a smooth scale keeps it free of bands.
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.drawImage(glow, 0, 0, width, height);
  context.restore();
}

function roundedClip(context: CanvasRenderingContext2D, width: number, height: number, radius: number): void {
  context.beginPath();
  context.roundRect(0, 0, width, height, radius);
  context.clip();
}

// The goal line: a percent for Liquid, "n / m planned" for Pulse, else the notice or the
// gentle zero line.
function goalLine(projection: MomentProjection, themeId: number): { text: string; kind: "percent" | "planned" | "note" | "none" } {
  if (projection.goal) {
    if (themeId === 1) return { text: `${goalPercent(projection.goal)}%`, kind: "percent" };
    if (themeId === 0) {
      const planned = new ReportText(projection.language).text("reja", "planned", "по плану");
      return { text: `${projection.goal.numerator} / ${projection.goal.denominator} ${planned}`, kind: "planned" };
    }
    return { text: "", kind: "none" };
  }
  return { text: projection.notice, kind: "note" };
}

function drawCard(context: CanvasRenderingContext2D, projection: MomentProjection, device: boolean, t: Timeline): void {
  const { width: W, height: H } = ARTWORK_FORMATS[device ? "device" : "square"];
  const themeId = effectiveTheme(projection);
  const theme = MOMENT_THEMES[themeId];
  const primary = rgba(theme.primary);
  const secondary = rgba(theme.secondary);
  const zero = projection.zeroMessage !== "";
  const liquid = themeId === 1;
  const sprint = themeId === 2;
  const spark = themeId === 3;
  const m = device ? 28 : 80;

  context.save();
  if (!device) roundedClip(context, W, H, 80);
  context.fillStyle = rgba(theme.background);
  context.fillRect(0, 0, W, H);
  drawGlow(context, themeId, W, H, t.surface * (zero ? 0.64 : 1));
  drawThemeArt(context, projection, theme, { width: W, height: H, device }, t);

  const mx = sprint ? (device ? 50 : 130) : m;
  if (device) {
    drawGlyph(context, primary, 28, 28 - t.bounce, 30, 17, t.accent);
    drawFittedText(context, projection.title, { x: 70, y: 24, width: 358, height: 25 }, { size: 16, colour: primary, opacity: t.accent });
  } else {
    drawBrandRow(context, H, { x: 80, width: 920, height: 48, bottom: H - 133 }, theme, projection.period, t.accent, t.bounce);
    const ty = liquid ? 215 : sprint ? 242 : 218;
    drawFittedText(context, projection.title, { x: mx, y: ty, width: W - mx - 80, height: 66 }, {
      size: 38,
      weight: 500,
      lines: 2,
      colour: primary,
      opacity: t.accent,
    });
  }

  const metricBox = {
    x: mx,
    y: device ? (liquid ? 91 : 76) : liquid ? 465 : sprint ? 340 : 298,
    width: device ? (sprint ? 228 : 254) : spark ? 744 : W - mx - 80,
    height: zero ? (device ? 49 : 168) : device ? 70 : liquid ? 252 : 294,
  };
  drawPixelText(context, deviceMetricText(projection), metricBox, primary, t.metric);

  const unitY = device
    ? liquid ? 168 : spark ? 145 : 154
    : zero ? metricBox.y + metricBox.height + 26 : liquid ? 748 : sprint ? 656 : 620;
  const unitText = deviceUnitText(projection) || projection.unit;
  drawFittedText(context, unitText, { x: mx, y: unitY, width: device ? 298 - mx : 840, height: device ? 26 : 60 }, {
    size: device ? 18 : 34,
    lines: device ? 1 : 2,
    colour: secondary,
    opacity: t.metric,
  });

  const goal = goalLine(projection, themeId);
  if (goal.kind === "percent") {
    const box = device ? { x: 322, y: 55, width: 108, height: 25 } : { x: 784, y: 291, width: 208, height: 70 };
    drawFittedText(context, goal.text, box, { size: device ? 20 : 52, weight: 500, colour: primary, opacity: t.progress });
  } else if (goal.kind === "planned") {
    const box = device ? { x: mx, y: 188, width: 267, height: 20 } : { x: mx, y: 674, width: 840, height: 42 };
    drawFittedText(context, goal.text, box, { size: device ? 14 : 26, colour: secondary, opacity: t.support });
  } else if (goal.kind === "note" && !(device && spark && projection.supportingItems.length > 0)) {
    // Spark's supporting lines on the device take the place of this line.
    const text = device && projection.notice !== "" ? projection.notice : projection.zeroMessage;
    const y = device ? 188 : zero ? unitY + 74 : 680;
    drawFittedText(context, text, { x: mx, y, width: device ? 298 - mx : 830, height: device ? 36 : 44 }, {
      size: device ? 14 : 26,
      lines: device ? 2 : 1,
      colour: secondary,
      opacity: t.support,
    });
  }

  projection.supportingItems.slice(0, 2).forEach((item, i) => {
    if (device && spark) {
      drawFittedText(context, `${item.value} ${item.label}`, { x: 28, y: 172 + 22 * i, width: 278, height: 20 }, {
        size: 14,
        colour: secondary,
        opacity: t.support,
      });
    } else if (device) {
      const y = 100 + 71 * i;
      drawFittedText(context, item.value, { x: 310, y, width: 118, height: 27 }, { size: 20, weight: 500, colour: primary, opacity: t.support });
      drawFittedText(context, item.label, { x: 310, y: y + 29, width: 118, height: 35 }, {
        size: 14,
        lines: 2,
        colour: secondary,
        opacity: t.support,
      });
    } else {
      const x = sprint ? 130 : 80;
      const y = liquid ? 855 + 58 * i : 770 + 82 * i;
      drawSupportIcon(context, supportIconKind(item.label, i), x + 25, y + 22, theme.accent, t.support);
      drawFittedText(context, `${item.value}  ${item.label}`, { x: x + 64, y, width: spark ? 530 : 844, height: 56 }, {
        size: liquid ? 27 : 30,
        lines: 2,
        colour: secondary,
        opacity: t.support,
      });
    }
  });

  if (device) {
    const foot = projection.goal && projection.notice !== "" ? projection.notice : projection.personalText;
    drawFittedText(context, foot, { x: m, y: 221, width: 278, height: 18 }, { size: 14, colour: secondary, opacity: t.support });
    drawFittedText(context, projection.period, { x: m, y: 242, width: 315, height: 20 }, { size: 14, colour: secondary, opacity: t.support });
    drawFittedText(context, "Qorvex", { x: 368, y: 242, width: 64, height: 20 }, { size: 14, weight: 600, colour: primary, opacity: t.support });
  } else {
    drawFittedText(context, projection.personalText, { x: 80, y: 944, width: 920, height: 34 }, { size: 22, colour: secondary, opacity: t.support });
    drawFittedText(context, projection.notice, { x: 80, y: 989, width: 920, height: 30 }, { size: 21, colour: secondary, opacity: t.support });
  }
  context.restore();
}

// The story's closing line says what the card above it does not: the zero line or the notice
// when the card leaves it out, else a line of its own. The square card always shows the notice
// at its foot, and the zero line where a goal would stand.
export function storyClosingLine(projection: MomentProjection): string {
  const onCard = [projection.notice, projection.goal ? "" : projection.zeroMessage];
  const left = [projection.zeroMessage, projection.notice].find((text) => text !== "" && !onCard.includes(text));
  return left ?? new ReportText(projection.language).text("Qayd etilgan natijangiz.", "Your recorded moment.", "Ваш записанный результат.");
}

// The story's brand row, card and closing line keep their sizes and the gaps between them, and
// stand in the middle of the tall format instead of leaving its lower part empty.
const STORY_BRAND_TOP = 193;
const STORY_CLOSING_END = 1390 + 120;
const STORY_SHIFT = Math.round((ARTWORK_FORMATS.story.height - (STORY_CLOSING_END - STORY_BRAND_TOP)) / 2) - STORY_BRAND_TOP;

function drawStory(context: CanvasRenderingContext2D, projection: MomentProjection, t: Timeline): void {
  const { width: W, height: H } = ARTWORK_FORMATS.story;
  const themeId = effectiveTheme(projection);
  const theme = MOMENT_THEMES[themeId];
  const dy = STORY_SHIFT;
  drawGlow(context, themeId, W, H, 0.48);
  drawBrandRow(context, H, { x: 96, width: 888, height: 52, bottom: H - 245 - dy }, theme, projection.period, t.accent, t.bounce);
  context.save();
  context.translate(108, 444 + dy);
  context.scale(864 / 1080, 864 / 1080);
  drawCard(context, projection, false, t);
  context.restore();
  drawFittedText(context, storyClosingLine(projection), { x: 112, y: 1390 + dy, width: 856, height: 120 }, {
    size: 32,
    lines: 3,
    colour: rgba(theme.primary),
    opacity: t.support,
  });
}

export function renderMomentArtwork(
  context: CanvasRenderingContext2D,
  projection: MomentProjection,
  format: ArtworkFormat,
  state: ArtworkState = FINAL_FRAME,
): void {
  const shown = format === "device" ? deviceMomentView(projection) : projection;
  const { width, height } = ARTWORK_FORMATS[format];
  const timeline = timelineAt(state);
  const theme = MOMENT_THEMES[effectiveTheme(shown)];
  context.save();
  context.beginPath();
  context.rect(0, 0, width, height);
  context.clip();
  context.fillStyle = rgba(theme.background);
  context.fillRect(0, 0, width, height);
  if (format === "story") drawStory(context, shown, timeline);
  else drawCard(context, shown, format === "device", timeline);
  context.restore();
}

type ExportCanvas = HTMLCanvasElement | OffscreenCanvas;

// The last frame on a new canvas (an offscreen one in a worker), once the images and the page's
// fonts are in.
export async function renderMomentImage(projection: MomentProjection, format: ArtworkFormat, scale = 1): Promise<ExportCanvas> {
  await artworkImagesReady;
  if (typeof document !== "undefined") await document.fonts?.ready;
  const { width, height } = ARTWORK_FORMATS[format];
  const canvas = newCanvas(Math.round(width * scale), Math.round(height * scale));
  // The offscreen canvas draws with the same calls.
  const context = canvas.getContext("2d") as CanvasRenderingContext2D | null;
  if (!context) throw new Error("rendering");
  context.scale(scale, scale);
  renderMomentArtwork(context, projection, format, FINAL_FRAME);
  return canvas;
}

export async function canvasPngBytes(canvas: ExportCanvas): Promise<Uint8Array> {
  const blob =
    "convertToBlob" in canvas
      ? await canvas.convertToBlob({ type: "image/png" }).catch(() => null)
      : await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob || blob.size === 0) throw new Error("rendering");
  return new Uint8Array(await blob.arrayBuffer());
}
