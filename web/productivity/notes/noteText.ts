// How a note's text is cleaned for storage and for the display, and the titles lists and
// prompts show. Lengths count code points, as the device does.
import { DERIVED_TITLE_LIMIT, NOTE_DEVICE_LIMIT, type Note } from "./note";

export function codePointLength(text: string): number {
  let count = 0;
  for (const _ of text) count += 1;
  return count;
}

export function firstCodePoints(text: string, count: number): string {
  return Array.from(text).slice(0, count).join("");
}

// Uzbek letters written with a turned comma or a modifier letter take the ASCII apostrophe
// that the device's font has.
const uzbekLetters = /([oOgG])[\u2018\u02BB]/g;
// Control and format characters, except the line feed.
const invisible = /(?!\n)[\p{Cc}\p{Cf}]/gu;
const lineEdges = /^[ \u00A0]+|[ \u00A0]+$/g;

// The body as it is stored (cut = false) or shown on the display (cut = true: at most the
// first 180 code points).
export function normalizeNoteBody(text: string, cut = true): string {
  const cleaned = text
    .replace(/\r\n/g, "\n")
    .replace(/\r/g, "\n")
    .replace(uzbekLetters, "$1'")
    .replace(/\u2019/g, "'")
    .replace(/\t/g, " ")
    .replace(invisible, "");
  const lines: string[] = [];
  for (const raw of cleaned.split("\n")) {
    const line = raw.replace(lineEdges, "");
    // Of a run of empty lines only the first stays.
    if (line !== "" || (lines.length > 0 && lines[lines.length - 1] !== "")) lines.push(line);
  }
  const body = lines.join("\n").trim();
  if (!cut || codePointLength(body) <= NOTE_DEVICE_LIMIT) return body;
  return firstCodePoints(body, NOTE_DEVICE_LIMIT).trim();
}

export function isNoteEmpty(note: Pick<Note, "body">): boolean {
  return normalizeNoteBody(note.body) === "";
}

// "#" and six upper-case hex digits, or the fallback in upper case.
export function normalizeNoteHex(text: string, fallback: string): string {
  const digits = (typeof text === "string" ? text.trim() : "").replace(/^#/, "");
  return /^[0-9a-fA-F]{6}$/.test(digits) ? `#${digits.toUpperCase()}` : fallback.toUpperCase();
}

// The title for lists, search and prompts: the title, else the body's first line.
export function noteListTitle(note: Pick<Note, "title" | "body">, fallback: string): string {
  const title = note.title.trim();
  if (title !== "") return title;
  const firstLine = note.body.split(/\r?\n/)[0].trim();
  return firstLine !== "" ? firstLine : fallback;
}

// The title a note is saved with: its own, else the start of its displayed first line.
export function derivedNoteTitle(note: Pick<Note, "title" | "body">, untitled: string): string {
  const title = note.title.trim();
  if (title !== "") return title;
  const firstLine = normalizeNoteBody(note.body).split("\n")[0].trim();
  return firstLine !== "" ? firstCodePoints(firstLine, DERIVED_TITLE_LIMIT) : untitled;
}
