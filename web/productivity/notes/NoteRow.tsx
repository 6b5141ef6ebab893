// One row of the notes library: the note's colour, title and a line of its text (a saved
// note whose text is its title shows the day it was last changed instead).
import type { KeyboardEvent, MouseEvent } from "react";
import { cx } from "../../shared/kit/classNames";
import { Icon } from "../../shared/kit/Icon";
import { formatDate } from "../../shared/texts/dateFormat";
import type { Language } from "../../shared/texts/language";
import type { Note } from "../../shared/notes/note";
import { noteListTitle } from "./noteText";

export interface NoteRowProps {
  note: Note;
  selected: boolean;
  // A template's row: never dated.
  template: boolean;
  untitled: string;
  language: Language;
  onChoose(note: Note): void;
  onEdit(note: Note): void;
  onMenu(event: MouseEvent, note: Note): void;
}

export function NoteRow({ note, selected, template, untitled, language, onChoose, onEdit, onMenu }: NoteRowProps) {
  const title = noteListTitle(note, untitled);
  const excerpt = note.body.replace(/\r?\n/g, " ");
  const dated = !template && excerpt.trim() === title;
  return (
    <div
      role="option"
      tabIndex={0}
      aria-selected={selected}
      className={cx("note-row", selected && "selected")}
      onClick={() => onChoose(note)}
      onDoubleClick={() => onEdit(note)}
      onContextMenu={(event) => onMenu(event, note)}
      onKeyDown={(event: KeyboardEvent) => {
        if (event.key === "Enter") onChoose(note);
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
}
