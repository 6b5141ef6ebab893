// How a note's text is cleaned for storage and for the display, and the titles lists and
// prompts show. Lengths count code points, as the device does.
import { firstCodePoints, normalizeNoteBody, type Note } from "../../shared/notes/note";
import { DERIVED_TITLE_LIMIT } from "./noteFields";

export {
  codePointLength, firstCodePoints, isNoteEmpty, normalizeNoteBody, normalizeNoteHex,
} from "../../shared/notes/note";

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
