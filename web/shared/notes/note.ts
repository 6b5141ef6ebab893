// The note record both windows exchange, and the rules that say what a note shows on the
// device: its normalised body, its colours and the quick styles. Lengths count code points,
// as the device does.
export const NOTE_FONT_SIZES = ["auto", "small", "medium", "large", "extraLarge"] as const;
export const NOTE_ALIGNMENTS = ["leading", "center", "trailing"] as const;

export type NoteFontSize = (typeof NOTE_FONT_SIZES)[number];
export type NoteAlignment = (typeof NOTE_ALIGNMENTS)[number];

export interface Note {
  id: string;
  title: string;
  // May hold line feeds.
  body: string;
  backgroundHex: string;
  textHex: string;
  fontSize: NoteFontSize;
  alignment: NoteAlignment;
  isFavorite: boolean;
  // The note last shown on the device.
  isPinnedToDevice: boolean;
  lastShownAt: number | null;
  createdAt: number;
  updatedAt: number;
  // The template the note is, or null for the user's own note.
  templateId: string | null;
}

// The display shows at most this many code points of the normalised body.
export const NOTE_DEVICE_LIMIT = 180;

export const DEFAULT_BACKGROUND = "#1F1F1D";
export const DEFAULT_TEXT = "#F4F2ED";

export function newNoteId(): string {
  return crypto.randomUUID();
}

export function newEmptyNote(now: number = Date.now(), id: string = newNoteId()): Note {
  return {
    id,
    title: "",
    body: "",
    backgroundHex: DEFAULT_BACKGROUND,
    textHex: DEFAULT_TEXT,
    fontSize: "auto",
    alignment: "center",
    isFavorite: false,
    isPinnedToDevice: false,
    lastShownAt: null,
    createdAt: now,
    updatedAt: now,
    templateId: null,
  };
}

export interface QuickStyle {
  label: string;
  backgroundHex: string;
  textHex: string;
  fontSize: NoteFontSize;
  alignment: NoteAlignment;
}

const quick = (label: string, backgroundHex: string, textHex: string, fontSize: NoteFontSize): QuickStyle => ({
  label,
  backgroundHex,
  textHex,
  fontSize,
  alignment: "center",
});

export const QUICK_STYLES: readonly QuickStyle[] = [
  quick("quick.red", "#D92D20", "#FFFFFF", "extraLarge"),
  quick("quick.blue", "#1E2A5A", "#FFFFFF", "large"),
  quick("quick.amber", "#2B2417", "#F0C36A", "large"),
  quick("quick.green", "#123B2A", "#D9FBE8", "large"),
  quick("quick.black", "#1F1F1D", "#F4F2ED", "auto"),
];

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

function isRecordLike(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}


// A note from the other window or from storage: each field of the wrong type takes the
// empty note's value, so a damaged message never breaks the page.
export function readNote(value: unknown, now: number = Date.now()): Note {
  const base = newEmptyNote(now);
  if (!isRecordLike(value)) return base;
  const text = (key: keyof Note) => (typeof value[key] === "string" ? (value[key] as string) : (base[key] as string));
  const number = (key: keyof Note) =>
    typeof value[key] === "number" && Number.isFinite(value[key]) ? (value[key] as number) : (base[key] as number);
  return {
    ...base,
    id: value.id && typeof value.id === "string" ? value.id : base.id,
    title: text("title"),
    body: text("body"),
    backgroundHex: text("backgroundHex"),
    textHex: text("textHex"),
    fontSize: (NOTE_FONT_SIZES as readonly string[]).includes(value.fontSize as string) ? (value.fontSize as NoteFontSize) : base.fontSize,
    alignment: (NOTE_ALIGNMENTS as readonly string[]).includes(value.alignment as string) ? (value.alignment as NoteAlignment) : base.alignment,
    isFavorite: value.isFavorite === true,
    isPinnedToDevice: value.isPinnedToDevice === true,
    lastShownAt: typeof value.lastShownAt === "number" && Number.isFinite(value.lastShownAt) ? value.lastShownAt : null,
    createdAt: number("createdAt"),
    updatedAt: number("updatedAt"),
    templateId: typeof value.templateId === "string" ? value.templateId : null,
  };
}
