// Whether a note's text can be read on its background, by the contrast ratio of the web's
// accessibility guidelines.
import { normalizeNoteHex } from "./noteText";

function channel(value: number): number {
  const c = value / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

function luminance(hex: string): number {
  const digits = normalizeNoteHex(hex, "#000000").slice(1);
  const [r, g, b] = [0, 2, 4].map((start) => channel(parseInt(digits.slice(start, start + 2), 16)));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// From 1 (no contrast) to 21 (black on white); a colour that does not parse counts as black.
export function contrastRatio(a: string, b: string): number {
  const [lighter, darker] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (lighter + 0.05) / (darker + 0.05);
}

export function hasReadableContrast(backgroundHex: string, textHex: string): boolean {
  return contrastRatio(backgroundHex, textHex) >= 4.5;
}

export function automaticTextColor(backgroundHex: string): string {
  return contrastRatio(backgroundHex, "#FFFFFF") >= contrastRatio(backgroundHex, "#111111") ? "#FFFFFF" : "#111111";
}
