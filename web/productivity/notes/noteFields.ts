// A note: a short text the user writes here and shows full-screen on the device, with its
// colours, size and alignment. Stored notes are repaired field by field when read. The record
// itself is shared with the quick-note window.
import { isRecord } from "../../shared/storedValue";
import { NOTE_ALIGNMENTS, NOTE_FONT_SIZES, newNoteId, type Note } from "../../shared/notes/note";

export const NOTE_COMPACT_LIMIT = 120;
export const NOTE_SYNC_LIMIT = 12;
export const NOTES_PROTOCOL_VERSION = 7;
export const NOTE_TITLE_FIELD_LIMIT = 80;
export const DERIVED_TITLE_LIMIT = 34;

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
