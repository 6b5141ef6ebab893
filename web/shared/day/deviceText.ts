// Texts sent to the device: its lines separate fields with ":" and "|", so those and line breaks
// must never reach it, and its fields are measured in code points.

const FALLBACK_TITLE = "Qorvex Focus";
const ELLIPSIS = "...";

export function codePointLength(text: string): number {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

function firstCodePoints(text: string, n: number): string {
  return Array.from(text).slice(0, Math.max(0, n)).join("");
}

function flattenSeparators(text: string): string {
  return text
    .replace(/[\r\n|:]+/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

function limit(n: number): number {
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}

// At most n code points, or n - 1 of them followed by "..." when the text had to be cut
// (so a cut text is up to n + 2 code points long).
export function cleanDeviceText(text: string | null | undefined, n: number): string {
  const max = limit(n);
  const flat = flattenSeparators(text ?? "");
  if (codePointLength(flat) <= max) return flat;
  return firstCodePoints(flat, max - 1).trimEnd() + ELLIPSIS;
}

// The short title the device shows: at most n code points, cut at a word boundary where a
// word fits. Applying it to its own result changes nothing.
export function makeDeviceDisplayTitle(text: string | null | undefined, n = 24): string {
  const max = limit(n);
  const flat = flattenSeparators(text ?? "") || FALLBACK_TITLE;
  if (codePointLength(flat) <= max) return flat;
  if (max <= 3) return firstCodePoints(flat, Math.max(1, max));
  const room = max - 3;
  let taken = "";
  for (const word of flat.split(" ")) {
    const next = taken === "" ? word : `${taken} ${word}`;
    if (codePointLength(next) > room) break;
    taken = next;
  }
  if (taken === "") taken = firstCodePoints(flat, room);
  return taken.trimEnd() + ELLIPSIS;
}
