// What the note store's parts share: its state, what it is given, the restore gate and the
// few helpers every action uses to save and to tell the user.
import type { KvDocumentClient } from "../../core/documents";
import type { Store } from "../../shared/kit/store";
import type { Language } from "../../shared/texts/language";
import type { TextArgument } from "../../shared/texts/format";
import type { Note } from "../../shared/notes/note";

export const NOTES_DOCUMENT = "qorvex.native.notes.v1";

// The answer of a note exchange with the device.
export type NoteOutcome = { kind: "success"; id: string } | { kind: "focusActive" } | { kind: "error"; reason: string };

export interface NoteState {
  notes: Note[];
  // The note last shown on the device (it may be a template).
  pinnedNote: Note | null;
  // The working copy of the note editor and of the notes page's selection.
  draft: Note;
  quickDraft: Note;
  selectedSavedNoteID: string | null;
  selectedTemplateID: string | null;
  isEditorPresented: boolean;
  isQuickNotePresented: boolean;
  // A show or clear exchange runs.
  isSending: boolean;
  // A restore runs.
  isRestoringNote: boolean;
  lastSentAt: number | null;
  // The key of the last confirmation, which the page says in the language it shows; it clears
  // itself a little later.
  lastUserMessage: string | null;
  // An error's text, in the language of the moment it was set.
  errorMessage: string | null;
  cachedNoteCount: number;
  cacheNeedsRetry: boolean;
}

// What the notes need of the device link. The practice port answers every exchange at once.
export interface NoteDevice {
  connected(): boolean;
  practice(): boolean;
  // A firmware update holds the port.
  updateHold(): boolean;
  // The device's protocol version, 0 when unknown.
  protocolVersion(): number;
  connectionId(): number;
  syncNotesToDevice(list: Note[], shown: Note): Promise<NoteOutcome>;
  cacheNotesForTouch(list: Note[]): Promise<NoteOutcome>;
  clearNoteFromDevice(): Promise<NoteOutcome>;
  checkForUpdate(): void;
}

export interface NoteStoreEnvironment {
  documents: Pick<KvDocumentClient, "load" | "save">;
  device: NoteDevice;
  focusActive(): boolean;
  language(): Language;
  translate(key: string, ...args: TextArgument[]): string;
  // A reason the device gave, in words when the table has them.
  reasonText(reason: string): string;
  now?: () => number;
  newId?: () => string;
  sleep?: (ms: number) => Promise<void>;
}

export interface NoteContext {
  store: Store<NoteState>;
  env: NoteStoreEnvironment;
  now(): number;
  // The key of the last successful restore.
  gate: { key: string | null };
  writeNotes(notes: Note[], pinnedNote: Note | null): void;
  // Shows the confirmation `key` for a while, in place of any error.
  confirm(key: string): void;
  fail(text: string): void;
}

export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return String(failure);
}
