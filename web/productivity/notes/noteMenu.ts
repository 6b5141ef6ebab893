// The actions of a listed note, shared by its row's context menu and the detail's menu.
import { confirmDialog, type MenuItem } from "../../shared/kit/overlayStore";
import type { Translate } from "../../shared/settings/settingsStore";
import type { Note } from "../../shared/notes/note";
import type { NoteStoreApi } from "./noteStore";
import { noteListTitle } from "./noteText";

export function editNote(notes: NoteStoreApi, note: Note): void {
  if (note.templateId !== null && !notes.getState().notes.some((saved) => saved.id === note.id)) {
    notes.duplicateTemplateForEditing(note);
  } else {
    notes.editSaved(note);
  }
}

export async function confirmDelete(notes: NoteStoreApi, note: Note, t: Translate): Promise<void> {
  const confirmed = await confirmDialog({
    title: t("notes.deletePrompt"),
    message: t("notes.deleteDetail", noteListTitle(note, t("notes.untitled"))),
    confirmLabel: t("notes.delete"),
    cancelLabel: t("notes.cancel"),
    danger: true,
  });
  if (confirmed) notes.delete(note);
}

export function noteMenuItems(notes: NoteStoreApi, note: Note, isTemplate: boolean, t: Translate): MenuItem[] {
  const items: MenuItem[] = [
    { label: t("notes.edit"), icon: "edit", onSelect: () => editNote(notes, note) },
    { label: t("notes.duplicate"), icon: "copy", onSelect: () => notes.duplicateTemplateForEditing(note) },
  ];
  if (isTemplate) return items;
  return [
    ...items,
    {
      label: note.isFavorite ? t("notes.unfavorite") : t("notes.favoriteShort"),
      icon: note.isFavorite ? "starFilled" : "star",
      onSelect: () => notes.toggleFavorite(note),
    },
    "separator",
    { label: t("notes.delete"), icon: "trash", danger: true, onSelect: () => void confirmDelete(notes, note, t) },
  ];
}
