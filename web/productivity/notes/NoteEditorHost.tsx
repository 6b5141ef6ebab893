// The main window's note editor, shown while the note store presents it.
import "../../shared/styles/notes.css";
import { NoteStore } from "./mainNoteStore";
import { NoteEditor } from "./NoteEditor";
import { useNoteConditions } from "./useNoteConditions";

export default function NoteEditorHost() {
  const presented = NoteStore((state) => state.isEditorPresented);
  const conditions = useNoteConditions();
  return presented ? <NoteEditor notes={NoteStore} conditions={conditions} /> : null;
}
