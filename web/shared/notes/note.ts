// The note record both windows exchange, and the rules that say what a note shows on the
// device: its normalised body, its colours and the quick styles.

export type NoteFontSize = "auto" | "small" | "medium" | "large" | "extraLarge";
export type NoteAlignment = "leading" | "center" | "trailing";

export interface Note {
  id: string;
  title: string;
  body: string;
  backgroundHex: string;
  textHex: string;
  fontSize: NoteFontSize;
  alignment: NoteAlignment;
  isFavorite: boolean;
  isPinnedToDevice: boolean;
  lastShownAt: number | null;
  createdAt: number;
  updatedAt: number;
  templateId: string | null;
}

// The display shows at most this many code points of the normalised body.
export const NOTE_DEVICE_LIMIT = 180;

export const NOTE_BACKGROUND = "#1F1F1D";
export const NOTE_TEXT = "#F4F2ED";

export function newEmptyNote(now: number = Date.now()): Note {
  return {
    id: crypto.randomUUID(),
    title: "",
    body: "",
    backgroundHex: NOTE_BACKGROUND,
    textHex: NOTE_TEXT,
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

export const QUICK_STYLES: readonly QuickStyle[] = [
  { label: "quick.red", backgroundHex: "#D92D20", textHex: "#FFFFFF", fontSize: "extraLarge", alignment: "center" },
  { label: "quick.blue", backgroundHex: "#1E2A5A", textHex: "#FFFFFF", fontSize: "large", alignment: "center" },
  { label: "quick.amber", backgroundHex: "#2B2417", textHex: "#F0C36A", fontSize: "large", alignment: "center" },
  { label: "quick.green", backgroundHex: "#123B2A", textHex: "#D9FBE8", fontSize: "large", alignment: "center" },
  { label: "quick.black", backgroundHex: "#1F1F1D", textHex: "#F4F2ED", fontSize: "auto", alignment: "center" },
];

const apostrophes: [RegExp, string][] = [
  [/([oOgG])[\u2018\u02BB]/g, "$1'"],
  [/\u2019/g, "'"],
  [/\t/g, " "],
];

const hiddenExceptLineFeed = /(?!\n)[\p{Cc}\p{Cf}]/gu;

function trimBlanks(line: string): string {
  return line.replace(/^[ \u00A0]+|[ \u00A0]+$/g, "");
}

// Line ends made plain, Uzbek letter forms and apostrophes made ASCII, hidden characters
// removed, lines trimmed and runs of empty lines folded; with `cut`, at most what the
// display shows.
export function normalizeNoteBody(text: string, cut = true): string {
  let body = text.replace(/\r\n/g, "\n").replace(/\r/g, "\n");
  for (const [pattern, replacement] of apostrophes) body = body.replace(pattern, replacement);
  body = body.replace(hiddenExceptLineFeed, "");
  const lines: string[] = [];
  for (const line of body.split("\n").map(trimBlanks)) {
    if (line !== "" || lines.at(-1) !== "") lines.push(line);
  }
  body = lines.join("\n").trim();
  if (cut && [...body].length > NOTE_DEVICE_LIMIT) body = [...body].slice(0, NOTE_DEVICE_LIMIT).join("").trim();
  return body;
}

export function isNoteEmpty(note: Pick<Note, "body">): boolean {
  return normalizeNoteBody(note.body) === "";
}

export function normalizeNoteHex(text: string, fallback: string): string {
  const digits = text.trim().replace(/^#/, "");
  return /^[0-9a-fA-F]{6}$/.test(digits) ? `#${digits.toUpperCase()}` : fallback.toUpperCase();
}

function isRecordLike(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const sizes: readonly NoteFontSize[] = ["auto", "small", "medium", "large", "extraLarge"];
const alignments: readonly NoteAlignment[] = ["leading", "center", "trailing"];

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
    fontSize: sizes.includes(value.fontSize as NoteFontSize) ? (value.fontSize as NoteFontSize) : base.fontSize,
    alignment: alignments.includes(value.alignment as NoteAlignment) ? (value.alignment as NoteAlignment) : base.alignment,
    isFavorite: value.isFavorite === true,
    isPinnedToDevice: value.isPinnedToDevice === true,
    lastShownAt: typeof value.lastShownAt === "number" && Number.isFinite(value.lastShownAt) ? value.lastShownAt : null,
    createdAt: number("createdAt"),
    updatedAt: number("updatedAt"),
    templateId: typeof value.templateId === "string" ? value.templateId : null,
  };
}
