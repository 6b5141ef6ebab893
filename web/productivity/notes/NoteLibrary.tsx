// The list side of the notes page: search, the three scopes and the rows, drawn only near
// the visible part of the list.
import type { MouseEvent } from "react";
import { Button } from "../../shared/kit/Button";
import { cx } from "../../shared/kit/classNames";
import { EmptyState } from "../../shared/kit/EmptyState";
import { Icon } from "../../shared/kit/Icon";
import { openMenu } from "../../shared/kit/overlayStore";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { TextField } from "../../shared/kit/TextField";
import { VirtualList } from "../../shared/kit/VirtualList";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { formatDate } from "../../shared/texts/dateFormat";
import type { Note } from "../../shared/notes/note";
import { editNote, noteMenuItems } from "./noteMenu";
import { sortNotes } from "./noteOrder";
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

  const choose = (note: Note) => {
    if (templates) notes.selectTemplate(note);
    else notes.selectSaved(note);
    onChosen();
  };
  const menu = (event: MouseEvent, note: Note) => {
    event.preventDefault();
    openMenu({ x: event.clientX, y: event.clientY }, noteMenuItems(notes, note, templates, t));
  };
  const renderRow = (note: Note) => {
    const title = noteListTitle(note, untitled);
    const excerpt = note.body.replace(/\r?\n/g, " ");
    const dated = !templates && excerpt.trim() === title;
    const selected = templates ? shownId === note.id : selectedSavedNoteID === note.id;
    return (
      <div
        role="option"
        tabIndex={0}
        aria-selected={selected}
        className={cx("note-row", selected && "selected")}
        onClick={() => choose(note)}
        onDoubleClick={() => editNote(notes, note)}
        onContextMenu={(event) => menu(event, note)}
        onKeyDown={(event) => {
          if (event.key === "Enter") choose(note);
        }}
      >
        <span className="note-strip" style={{ background: note.backgroundHex }} />
        <span className="note-row-text">
          <span className="note-row-title">
            <span className="note-row-name">{title}</span>
            {note.isFavorite ? <Icon name="starFilled" size={12} className="note-star" /> : null}
          </span>
          <span className="note-row-excerpt">
            {dated ? formatDate(note.updatedAt, language, { day: "numeric", month: "short", year: "numeric" }) : excerpt}
          </span>
        </span>
      </div>
    );
  };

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
