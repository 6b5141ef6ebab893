// The user's notes, the note last shown on the device, and the working copies of the note
// editor and the quick note. The list and the pinned note persist in one document, rewritten
// whole after every change; everything else lives in memory.
import { createStore, type Store } from "../../shared/kit/store";
import { isRecord } from "../../shared/storedValue";
import { automaticTextColor } from "./contrast";
import { DEFAULT_BACKGROUND, DEFAULT_TEXT, newEmptyNote, newNoteId, type Note, type QuickStyle } from "../../shared/notes/note";
import { readStoredNote } from "./noteFields";
import { NOTES_DOCUMENT, type NoteContext, type NoteState, type NoteStoreEnvironment } from "./noteContext";
import { activeDisplayedNote, createRestoreSchedule, resetRestoreGate, restorePinnedNoteIfNeeded } from "./noteRestore";
import { canSendToDevice, clearNoteAndReturnToIdle, showNote, supportsNotes } from "./noteShow";
import { noteTemplates } from "./noteTemplates";
import { derivedNoteTitle, isNoteEmpty, normalizeNoteBody, normalizeNoteHex } from "./noteText";

export { NOTES_DOCUMENT, type NoteState } from "./noteContext";

export interface NotesDocument {
  notes: Note[];
  pinnedNote: Note | null;
}

// Throws for a document that cannot be read, which keeps it as a backup.
export function readNotesDocument(value: unknown, newId: () => string = newNoteId): NotesDocument {
  if (!isRecord(value) || !Array.isArray(value.notes)) throw new Error("the notes document has no list of notes");
  const notes = value.notes.map((entry) => readStoredNote(entry, newId));
  const pinnedNote = isRecord(value.pinnedNote) ? readStoredNote(value.pinnedNote, newId) : null;
  return { notes, pinnedNote };
}

export interface NoteActions {
  init(): void;
  templates(): Note[];
  activeDisplayedNote(): Note | null;
  newNote(): void;
  openNewNoteEditor(): void;
  selectTemplate(template: Note): void;
  selectSaved(note: Note): void;
  editSaved(note: Note): void;
  duplicateTemplateForEditing(template?: Note): void;
  closeEditor(): void;
  updateDraft(change: (draft: Note) => Note): void;
  updateQuickDraft(change: (draft: Note) => Note): void;
  saveDraft(): Note | null;
  sendDraft(): Promise<void>;
  sendSelectedNote(): Promise<void>;
  openQuickNote(): void;
  prepareQuickNote(): void;
  closeQuickNote(): void;
  persistQuickDraftIfNeeded(): void;
  applyQuickStyle(style: QuickStyle): void;
  saveQuickNote(): Note | null;
  sendQuickNote(): Promise<void>;
  delete(note: Note): void;
  toggleFavorite(note: Note): void;
  applyAutomaticTextColor(quick?: boolean): void;
  supportsNotes(): boolean;
  canSendToDevice(note?: Note): boolean;
  clearNoteAndReturnToIdle(): Promise<void>;
  restorePinnedNoteIfNeeded(show: boolean): Promise<void>;
  resetRestoreGate(): void;
  scheduleNoteRestore(delayMs: number, show?: boolean): void;
  cancelNoteRestore(): void;
}

export type NoteStoreApi = Store<NoteState> & NoteActions;

export function initialNoteState(now: number = Date.now()): NoteState {
  return {
    notes: [],
    pinnedNote: null,
    draft: newEmptyNote(now),
    quickDraft: newEmptyNote(now),
    selectedSavedNoteID: null,
    selectedTemplateID: null,
    isEditorPresented: false,
    isQuickNotePresented: false,
    isSending: false,
    isRestoringNote: false,
    lastSentAt: null,
    lastUserMessage: null,
    errorMessage: null,
    cachedNoteCount: 0,
    cacheNeedsRetry: false,
  };
}

const noMessages = { lastUserMessage: null, errorMessage: null };

// How long a confirmation stays on the page: it reports what just happened, and is not news a
// minute later. Errors stay until the next action.
export const CONFIRMATION_SHOWN_MS = 10_000;

export function createNoteStore(env: NoteStoreEnvironment): NoteStoreApi {
  const now = env.now ?? Date.now;
  const newId = env.newId ?? newNoteId;
  const empty = () => newEmptyNote(now(), newId());
  const store = createStore<NoteState>(() => initialNoteState(now()));
  let confirmationTimer: ReturnType<typeof setTimeout> | undefined;

  const context: NoteContext = {
    store,
    env,
    now,
    gate: { key: null },
    writeNotes(notes, pinnedNote) {
      store.setState({ notes, pinnedNote });
      env.documents.save(NOTES_DOCUMENT, { notes, pinnedNote });
    },
    confirm(key) {
      store.setState({ lastUserMessage: key, errorMessage: null });
      clearTimeout(confirmationTimer);
      confirmationTimer = setTimeout(() => {
        if (store.getState().lastUserMessage === key) store.setState({ lastUserMessage: null });
      }, CONFIRMATION_SHOWN_MS);
    },
    fail(text) {
      store.setState({ errorMessage: text });
    },
  };
  const restores = createRestoreSchedule(context);
  const untitled = () => env.translate("notes.untitled");

  function saveNote(note: Note, select: boolean): Note | null {
    const body = normalizeNoteBody(note.body, false);
    if (body === "") {
      context.confirm("notes.msg.empty");
      return null;
    }
    const at = now();
    const record: Note = {
      ...note,
      body,
      title: derivedNoteTitle({ ...note, body }, untitled()),
      backgroundHex: normalizeNoteHex(note.backgroundHex, DEFAULT_BACKGROUND),
      textHex: normalizeNoteHex(note.textHex, DEFAULT_TEXT),
      updatedAt: at,
    };
    const { notes, pinnedNote } = store.getState();
    const index = notes.findIndex((entry) => entry.id === note.id);
    let saved: Note;
    let next: Note[];
    if (index >= 0) {
      saved = { ...record, templateId: notes[index].templateId };
      next = notes.map((entry, i) => (i === index ? saved : entry));
    } else {
      saved = { ...record, id: newId(), createdAt: at, templateId: null };
      next = [...notes, saved];
    }
    context.writeNotes(next, pinnedNote);
    if (select) store.setState({ selectedSavedNoteID: saved.id, selectedTemplateID: null, draft: saved });
    context.confirm("notes.msg.saved");
    return saved;
  }

  const actions: NoteActions = {
    init() {
      const loaded = env.documents.load<NotesDocument>(
        NOTES_DOCUMENT,
        () => ({ notes: [], pinnedNote: null }),
        (value) => readNotesDocument(value, newId),
      );
      const pinnedNote = loaded.pinnedNote ?? loaded.notes.find((note) => note.isPinnedToDevice) ?? null;
      store.setState({ notes: loaded.notes, pinnedNote });
    },
    templates: () => noteTemplates(env.language()),
    activeDisplayedNote: () => activeDisplayedNote(context),
    newNote() {
      store.setState({ selectedSavedNoteID: null, selectedTemplateID: null, draft: empty(), ...noMessages });
    },
    openNewNoteEditor() {
      actions.newNote();
      store.setState({ isEditorPresented: true });
    },
    selectTemplate(template) {
      store.setState({ selectedSavedNoteID: null, selectedTemplateID: template.templateId, draft: template, ...noMessages });
    },
    selectSaved(note) {
      store.setState({ selectedSavedNoteID: note.id, selectedTemplateID: null, draft: note, ...noMessages });
    },
    editSaved(note) {
      actions.selectSaved(note);
      store.setState({ isEditorPresented: true });
    },
    duplicateTemplateForEditing(template) {
      const source = template ?? store.getState().draft;
      const at = now();
      const copy: Note = {
        ...source,
        id: newId(),
        title: derivedNoteTitle(source, untitled()),
        isPinnedToDevice: false,
        lastShownAt: null,
        createdAt: at,
        updatedAt: at,
        templateId: null,
      };
      store.setState({
        selectedSavedNoteID: null,
        selectedTemplateID: null,
        draft: copy,
        isEditorPresented: true,
        ...noMessages,
      });
    },
    closeEditor() {
      const { notes, selectedSavedNoteID } = store.getState();
      const saved = notes.find((note) => note.id === selectedSavedNoteID);
      store.setState({ isEditorPresented: false, draft: saved ?? empty() });
    },
    updateDraft(change) {
      store.setState((state) => ({ draft: { ...change(state.draft), updatedAt: now() } }));
    },
    updateQuickDraft(change) {
      store.setState((state) => ({ quickDraft: { ...change(state.quickDraft), updatedAt: now() } }));
    },
    saveDraft: () => saveNote(store.getState().draft, true),
    async sendDraft() {
      if (store.getState().isSending || store.getState().isRestoringNote) return;
      const saved = actions.saveDraft();
      if (saved) await showNote(context, saved, false);
    },
    sendSelectedNote: () => showNote(context, store.getState().draft, false),
    openQuickNote() {
      actions.prepareQuickNote();
      store.setState({ isQuickNotePresented: true });
    },
    prepareQuickNote() {
      if (isNoteEmpty(store.getState().quickDraft)) store.setState({ quickDraft: empty() });
      store.setState(noMessages);
    },
    closeQuickNote() {
      actions.persistQuickDraftIfNeeded();
      store.setState({ isQuickNotePresented: false });
    },
    persistQuickDraftIfNeeded() {
      const { quickDraft } = store.getState();
      if (isNoteEmpty(quickDraft)) return;
      if (saveNote(quickDraft, false)) store.setState({ quickDraft: empty() });
    },
    applyQuickStyle(style) {
      const { backgroundHex, textHex, fontSize, alignment } = style;
      store.setState((state) => ({ quickDraft: { ...state.quickDraft, backgroundHex, textHex, fontSize, alignment } }));
    },
    saveQuickNote() {
      const saved = saveNote(store.getState().quickDraft, false);
      if (saved) store.setState({ quickDraft: empty(), isQuickNotePresented: false });
      return saved;
    },
    async sendQuickNote() {
      const saved = saveNote(store.getState().quickDraft, false);
      if (!saved) return;
      store.setState({ quickDraft: saved });
      await showNote(context, saved, true);
    },
    delete(note) {
      const { notes, pinnedNote, selectedSavedNoteID } = store.getState();
      context.writeNotes(
        notes.filter((entry) => entry.id !== note.id),
        pinnedNote?.id === note.id ? null : pinnedNote,
      );
      if (selectedSavedNoteID === note.id) actions.newNote();
      context.confirm("notes.msg.deleted");
    },
    toggleFavorite(note) {
      const { notes, pinnedNote, draft } = store.getState();
      const at = now();
      let changed: Note | null = null;
      const next = notes.map((entry) => {
        if (entry.id !== note.id) return entry;
        changed = { ...entry, isFavorite: !entry.isFavorite, updatedAt: at };
        return changed;
      });
      if (!changed) return;
      context.writeNotes(next, pinnedNote);
      if (draft.id === note.id) store.setState({ draft: changed });
    },
    applyAutomaticTextColor(quick = false) {
      const field = quick ? "quickDraft" : "draft";
      store.setState((state) => {
        const note = state[field];
        return { [field]: { ...note, textHex: automaticTextColor(note.backgroundHex) } };
      });
    },
    supportsNotes: () => supportsNotes(context),
    canSendToDevice: (note) => canSendToDevice(context, note),
    clearNoteAndReturnToIdle: () => clearNoteAndReturnToIdle(context),
    restorePinnedNoteIfNeeded: (show) => restorePinnedNoteIfNeeded(context, show),
    resetRestoreGate: () => resetRestoreGate(context),
    scheduleNoteRestore: (delayMs, show = false) => restores.schedule(delayMs, show),
    cancelNoteRestore: () => restores.cancel(),
  };
  return Object.assign(store, actions);
}
