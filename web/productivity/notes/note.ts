// A note: a short text the user writes here and shows full-screen on the device, with its
// colours, size and alignment. Stored notes are repaired field by field when read.
import { isRecord } from "../../shared/storedValue";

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

// Counted in code points.
export const NOTE_DEVICE_LIMIT = 180;
export const NOTE_COMPACT_LIMIT = 120;
export const NOTE_SYNC_LIMIT = 12;
export const NOTES_PROTOCOL_VERSION = 7;
export const NOTE_TITLE_FIELD_LIMIT = 80;
export const DERIVED_TITLE_LIMIT = 34;

export const DEFAULT_BACKGROUND = "#1F1F1D";
export const DEFAULT_TEXT = "#F4F2ED";

// Preview pixels of each chosen size; "auto" is picked by the preview from the text's length.
export const NOTE_PREVIEW_SIZES: Readonly<Record<Exclude<NoteFontSize, "auto">, number>> = {
  small: 20,
  medium: 27,
  large: 36,
  extraLarge: 50,
};

export interface PaletteEntry {
  name: string;
  hex: string;
}

export const BACKGROUND_PALETTE: readonly PaletteEntry[] = [
  { name: "Red", hex: "#D92D20" },
  { name: "Amber", hex: "#2B2417" },
  { name: "Green", hex: "#123B2A" },
  { name: "Blue", hex: "#1E2A5A" },
  { name: "Purple", hex: "#252033" },
  { name: "Graphite", hex: "#1F1F1D" },
];

export const TEXT_PALETTE: readonly PaletteEntry[] = [
  { name: "White", hex: "#FFFFFF" },
  { name: "Black", hex: "#111111" },
  { name: "Amber", hex: "#F0C36A" },
  { name: "Mint", hex: "#D9FBE8" },
  { name: "Lavender", hex: "#EFEAFE" },
  { name: "Red", hex: "#D92D20" },
];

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

function oneOf<T extends string>(values: readonly T[], value: unknown, fallback: T): T {
  return typeof value === "string" && (values as readonly string[]).includes(value) ? (value as T) : fallback;
}

// Repairs a stored note field by field; colours and times are kept as stored (colours are
// normalised when the note is shown or saved). Unknown fields stay. Throws for a value that
// is not an object, which makes the whole document unreadable.
export function readStoredNote(value: unknown, newId: () => string = newNoteId): Note {
  if (!isRecord(value)) throw new Error("a stored note is not an object");
  return {
    ...(value as unknown as Note),
    id: typeof value.id === "string" && value.id !== "" ? value.id : newId(),
    title: typeof value.title === "string" ? value.title : "",
    body: typeof value.body === "string" ? value.body : "",
    fontSize: oneOf(NOTE_FONT_SIZES, value.fontSize, "auto"),
    alignment: oneOf(NOTE_ALIGNMENTS, value.alignment, "center"),
    isFavorite: Boolean(value.isFavorite),
    isPinnedToDevice: Boolean(value.isPinnedToDevice),
    lastShownAt: typeof value.lastShownAt === "number" ? value.lastShownAt : null,
    templateId: typeof value.templateId === "string" ? value.templateId : null,
  };
}
