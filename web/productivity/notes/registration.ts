// The notes in the main window: the notes section and its editor, the note store that the
// start sequence loads, the restores it schedules after reconnects, updates, focus and list
// changes, and the quick note and idle display that the frame's menus reach.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { NoteStore } from "./mainNoteStore";

export const notesFeature: FeatureRegistration = {
  name: "notes",
  services: {
    notes: {
      store: NoteStore,
      init: () => NoteStore.init(),
      resetRestoreGate: () => NoteStore.resetRestoreGate(),
      scheduleNoteRestore: (delayMs, show) => NoteStore.scheduleNoteRestore(delayMs, show),
      cancelNoteRestore: () => NoteStore.cancelNoteRestore(),
    },
  },
  pages: { notes: () => import("./NotesPage") },
  screens: { noteEditorHost: () => import("./NoteEditorHost"), quickNoteEditor: () => import("./QuickNoteModal") },
  links: {
    notes: {
      openQuickNote: () => NoteStore.openQuickNote(),
      clearNoteAndReturnToIdle: () => void NoteStore.clearNoteAndReturnToIdle(),
      isQuickNoteOpen: () => NoteStore.getState().isQuickNotePresented,
      // The quick-note window edits the store's quick draft through the main window.
      quickNote: {
        state: NoteStore,
        setQuickDraft: (note) => NoteStore.updateQuickDraft(() => note),
        prepareQuickNote: () => NoteStore.prepareQuickNote(),
        saveQuickNote: () => NoteStore.saveQuickNote(),
        sendQuickNote: () => NoteStore.sendQuickNote(),
        persistQuickDraftIfNeeded: () => NoteStore.persistQuickDraftIfNeeded(),
        supportsNotes: () => NoteStore.supportsNotes(),
      },
    },
  },
};
