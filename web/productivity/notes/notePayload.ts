// A note as the device receives it: a JSON object with fixed keys in a fixed order, as
// base64url of its UTF-8 bytes, after "QORVEX:NOTE_SHOW:" or "QORVEX:NOTE_STORE:".
import type { Note } from "../../shared/notes/note";
import { normalizeNoteBody, normalizeNoteHex } from "./noteText";

export class EmptyNoteError extends Error {
  constructor() {
    super("emptyNote");
    this.name = "EmptyNoteError";
  }
}

// RFC 4648 section 5, without padding.
export function base64Url(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function notePayloadJson(note: Note, now: number): string {
  const text = normalizeNoteBody(note.body);
  if (text === "") throw new EmptyNoteError();
  return JSON.stringify({
    align: note.alignment,
    bg: normalizeNoteHex(note.backgroundHex, "#111111"),
    fg: normalizeNoteHex(note.textHex, "#FFFFFF"),
    id: note.id.toLowerCase(),
    size: note.fontSize,
    text,
    ts: Math.floor(now / 1000),
  });
}

export function encodeNotePayload(note: Note, now: number = Date.now()): string {
  return base64Url(notePayloadJson(note, now));
}

export function noteShowLine(note: Note, now?: number): string {
  return `QORVEX:NOTE_SHOW:${encodeNotePayload(note, now)}`;
}

export function noteStoreLine(note: Note, now?: number): string {
  return `QORVEX:NOTE_STORE:${encodeNotePayload(note, now)}`;
}

// What the device session needs to send a note: its acknowledged id and its payload.
export function encodeNoteForDevice(note: unknown, now: number = Date.now()): { id: string; payload: string } {
  const typed = note as Note;
  return { id: typed.id.toLowerCase(), payload: encodeNotePayload(typed, now) };
}
