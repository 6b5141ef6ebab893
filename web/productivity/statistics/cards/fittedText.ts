// Text fitted into a box of the card: shrunk to at most three quarters of its size, then cut
// with an ellipsis (one line) or clipped (several lines).
import type { Box } from "./pixelText";

export const ARTWORK_FONT_FAMILY = '"Segoe UI Variable Display", "Segoe UI Variable", "Segoe UI", system-ui, -apple-system, sans-serif';

export function artworkFont(size: number, weight = 400): string {
  return `${weight} ${size}px ${ARTWORK_FONT_FAMILY}`;
}

// The width of a text at a size.
export type Measure = (text: string, size: number) => number;

function breakWord(word: string, fits: (text: string) => boolean): string[] {
  const pieces: string[] = [];
  let piece = "";
  for (const character of word) {
    if (piece !== "" && !fits(piece + character)) {
      pieces.push(piece);
      piece = "";
    }
    piece += character;
  }
  if (piece !== "") pieces.push(piece);
  return pieces;
}

// Words are added while the line fits; a word that does not fit starts a new line, and one
// wider than a whole line is broken between its characters.
export function wrapText(text: string, width: number, measure: (text: string) => number): string[] {
  const fits = (line: string) => measure(line) <= width;
  const lines: string[] = [];
  for (const paragraph of text.split("\n")) {
    let line = "";
    for (const token of paragraph.split(/(\s+)/).filter((part) => part !== "")) {
      if (fits(line + token)) {
        line += token;
        continue;
      }
      if (/^\s+$/.test(token)) continue;
      if (line.trim() !== "") lines.push(line.trimEnd());
      line = "";
      if (fits(token)) {
        line = token;
        continue;
      }
      const pieces = breakWord(token, fits);
      lines.push(...pieces.slice(0, -1));
      line = pieces[pieces.length - 1] ?? "";
    }
    lines.push(line.trimEnd());
  }
  return lines;
}

export interface FittedText {
  size: number;
  lines: string[];
}

export function fitText(text: string, box: Pick<Box, "width" | "height">, size: number, lineCount: number, measure: Measure): FittedText {
  const minimum = size * 0.75;
  const layout = (s: number) => (lineCount > 1 ? wrapText(text, box.width, (line) => measure(line, s)) : [text]);
  const fits = (s: number, lines: string[]) =>
    lineCount > 1 ? lines.length * s * 1.2 <= box.height + 1 : measure(text, s) <= box.width;
  let current = size;
  let lines = layout(current);
  while (!fits(current, lines) && current - 1 >= minimum) {
    current -= 1;
    lines = layout(current);
  }
  if (lineCount === 1 && measure(text, current) > box.width) {
    const characters = [...text];
    while (characters.length > 0 && measure(characters.join("").trimEnd() + "…", current) > box.width) characters.pop();
    lines = [characters.join("").trimEnd() + "…"];
  }
  return { size: current, lines };
}

export interface TextStyle {
  size: number;
  colour: string;
  opacity?: number;
  lines?: number;
  weight?: number;
  align?: "left" | "right";
}

export function drawFittedText(context: CanvasRenderingContext2D, text: string, box: Box, style: TextStyle): void {
  const opacity = style.opacity ?? 1;
  if (text === "" || box.width <= 0 || opacity <= 0) return;
  const weight = style.weight ?? 400;
  const measure: Measure = (line, size) => {
    context.font = artworkFont(size, weight);
    return context.measureText(line).width;
  };
  const fitted = fitText(text, box, style.size, style.lines ?? 1, measure);
  context.save();
  context.beginPath();
  context.rect(box.x, box.y, box.width, box.height);
  context.clip();
  context.globalAlpha *= opacity;
  context.fillStyle = style.colour;
  context.font = artworkFont(fitted.size, weight);
  context.textBaseline = "alphabetic";
  fitted.lines.forEach((line, index) => {
    const x = style.align === "right" ? box.x + box.width - context.measureText(line).width : box.x;
    context.fillText(line, x, box.y + 0.95 * fitted.size + index * 1.2 * fitted.size);
  });
  context.restore();
}
