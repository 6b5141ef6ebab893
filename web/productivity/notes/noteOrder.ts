// The order notes are listed in, and the list that goes onto the device.
import { type Note } from "../../shared/notes/note";
import { NOTE_SYNC_LIMIT } from "./noteFields";
import { isNoteEmpty } from "./noteText";

const recency = (note: Note) => note.lastShownAt ?? note.updatedAt;

// Pinned first, then favourites, then the most recently shown or changed; a stable sort.
export function sortNotes(notes: readonly Note[]): Note[] {
  return [...notes].sort(
    (a, b) =>
      Number(b.isPinnedToDevice) - Number(a.isPinnedToDevice) ||
      Number(b.isFavorite) - Number(a.isFavorite) ||
      recency(b) - recency(a),
  );
}

// `first`, then the other notes in their listed order; empty notes and repeated ids are left
// out, and at most 12 remain.
export function deviceNoteList(first: Note, notes: readonly Note[]): Note[] {
  const seen = new Set<string>();
  const list: Note[] = [];
  for (const note of [first, ...sortNotes(notes).filter((other) => other.id !== first.id)]) {
    if (isNoteEmpty(note) || seen.has(note.id)) continue;
    seen.add(note.id);
    list.push(note);
    if (list.length === NOTE_SYNC_LIMIT) break;
  }
  return list;
}
