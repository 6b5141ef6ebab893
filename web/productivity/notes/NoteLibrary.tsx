// The list side of the notes page: search, the three scopes and the rows, drawn only near
// the visible part of the list.
import { memo, useCallback, type MouseEvent } from "react";
import { Button } from "../../shared/kit/Button";
import { EmptyState } from "../../shared/kit/EmptyState";
import { openMenu } from "../../shared/kit/overlayStore";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { TextField } from "../../shared/kit/TextField";
import { VirtualList } from "../../shared/kit/VirtualList";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import type { Note } from "../../shared/notes/note";
import { editNote, noteMenuItems } from "./noteMenu";
import { sortNotes } from "./noteOrder";
import { NoteRow } from "./NoteRow";
import type { NoteStoreApi } from "./noteStore";
import { noteListTitle } from "./noteText";

export const NOTE_SCOPES = ["all", "favorites", "templates"] as const;
export type NoteScope = (typeof NOTE_SCOPES)[number];

// The notes of a scope that match the query (trimmed, ignoring case) by title or body.
export function listedNotes(saved: readonly Note[], templates: readonly Note[], scope: NoteScope, query: string, untitled: string): Note[] {
  let list = scope === "templates" ? [...templates] : sortNotes(saved);
  if (scope === "favorites") list = list.filter((note) => note.isFavorite);
  const needle = query.trim().toLowerCase();
  if (needle === "") return list;
  return list.filter(
    (note) => noteListTitle(note, untitled).toLowerCase().includes(needle) || note.body.toLowerCase().includes(needle),
  );
}

// A row's height and the gap after it, until a drawn row is measured.
const NOTE_ROW_PITCH = 55;

const noteKey = (note: Note) => note.id;

// A row is drawn again only when its note or its selection changes, not for a change of
// another note or of the list around it.
const ListedNote = memo(NoteRow);

interface LibraryProps {
  notes: NoteStoreApi;
  listed: Note[];
  scope: NoteScope;
  query: string;
  shownId: string | null;
  onScope(scope: NoteScope): void;
  onQuery(query: string): void;
  // A row was chosen by a click (the narrow layout then opens the detail).
  onChosen(): void;
}

export function NoteLibrary({ notes, listed, scope, query, shownId, onScope, onQuery, onChosen }: LibraryProps) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const selectedSavedNoteID = notes((state) => state.selectedSavedNoteID);
  const untitled = t("notes.untitled");
  const templates = scope === "templates";

  // Kept from one drawing to the next, as the rows hold them.
  const choose = useCallback(
    (note: Note) => {
      if (templates) notes.selectTemplate(note);
      else notes.selectSaved(note);
      onChosen();
    },
    [notes, templates, onChosen],
  );
  const edit = useCallback((note: Note) => editNote(notes, note), [notes]);
  const menu = useCallback(
    (event: MouseEvent, note: Note) => {
      event.preventDefault();
      openMenu({ x: event.clientX, y: event.clientY }, noteMenuItems(notes, note, templates, t));
    },
    [notes, templates, t],
  );
  const selectedId = templates ? shownId : selectedSavedNoteID;
  const renderRow = useCallback(
    (note: Note) => (
      <ListedNote
        note={note}
        selected={selectedId === note.id}
        template={templates}
        untitled={untitled}
        language={language}
        onChoose={choose}
        onEdit={edit}
        onMenu={menu}
      />
    ),
    [selectedId, templates, untitled, language, choose, edit, menu],
  );

  let empty = null;
  if (listed.length === 0) {
    const title = query.trim() !== "" ? t("notes.notFound") : scope === "favorites" ? t("notes.noFavorites") : t("notes.empty");
    const canWrite = query.trim() === "" && scope === "all";
    empty = (
      <div className="note-list-empty">
        <EmptyState icon={query.trim() !== "" ? "search" : "note"} title={title} />
        {canWrite ? (
          <Button icon="compose" onClick={() => notes.openNewNoteEditor()}>
            {t("notes.write")}
          </Button>
        ) : null}
      </div>
    );
  }

  return (
    <div className="note-library">
      <TextField
        icon="search"
        value={query}
        placeholder={t("notes.search")}
        aria-label={t("notes.search")}
        onChange={(event) => onQuery(event.target.value)}
        onClear={() => onQuery("")}
        clearLabel={t("notes.clearSearch")}
      />
      <SegmentedControl fill value={scope} options={NOTE_SCOPES} label={(option) => t(`notes.scope.${option}`)} onChange={onScope} />
      <div className="note-list" role="listbox" aria-label={t("notes.title")}>
        {empty}
        <VirtualList className="note-rows" items={listed} itemKey={noteKey} rowPitch={NOTE_ROW_PITCH} renderItem={renderRow} />
      </div>
    </div>
  );
}
