// Which rows the notes library draws again: a row is drawn again when its own note or its
// selection changes, never for a change elsewhere in the library.
import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import type { Note } from "../../shared/notes/note";
import { NotesView } from "./NotesPage";
import type { NoteStoreApi } from "./noteStore";
import { makeNoteStore, savedNote } from "./testNotes";
import type { NoteConditions } from "./useNoteConditions";

const drawn = vi.hoisted(() => [] as string[]);

// Each drawing of a row is noted by its note's title.
vi.mock("./NoteRow", () => ({
  NoteRow: ({ note, selected }: { note: Note; selected: boolean }) => {
    drawn.push(note.title);
    return (
      <div role="option" aria-selected={selected}>
        {note.title}
      </div>
    );
  },
}));

const ready: NoteConditions = { connected: true, updateHold: false, protocolVersion: 7, focusBusy: false, needsFirmware: false };
const library = () => Array.from({ length: 6 }, (_, i) => savedNote(`n${i}`, { title: `Note ${i}`, updatedAt: 100 - i }));
const renamed = (notes: readonly Note[], id: string) => notes.map((note) => (note.id === id ? { ...note, title: `${note.title}!` } : note));

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
  drawn.length = 0;
});

describe("the rows of the notes library", () => {
  it.each<[string, (notes: NoteStoreApi) => void, string[]]>([
    ["a new list holding the same notes", (notes) => notes.setState({ notes: [...notes.getState().notes] }), []],
    ["one note renamed", (notes) => notes.setState({ notes: renamed(notes.getState().notes, "n3") }), ["Note 3!"]],
    ["another note selected", (notes) => notes.selectSaved(notes.getState().notes.find((note) => note.id === "n2")!), ["Note 0", "Note 2"]],
  ])("after %s, draws again only the rows that changed", (_name, change, expected) => {
    const { notes } = makeNoteStore({ stored: { notes: library(), pinnedNote: null } });
    render(<NotesView notes={notes} conditions={ready} />);
    expect(notes.getState().selectedSavedNoteID).toBe("n0");
    drawn.length = 0;
    act(() => change(notes));
    expect(drawn.sort()).toEqual(expected);
  });
});
