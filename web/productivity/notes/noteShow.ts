// Showing a note on the device's display and returning the display to idle.
import { DEFAULT_BACKGROUND, DEFAULT_TEXT, newEmptyNote, type Note } from "../../shared/notes/note";
import { NOTES_PROTOCOL_VERSION } from "./noteFields";
import { errorText, type NoteContext, type NoteOutcome } from "./noteContext";
import { deviceNoteList } from "./noteOrder";
import { derivedNoteTitle, isNoteEmpty, normalizeNoteBody, normalizeNoteHex } from "./noteText";

export function supportsNotes({ env }: NoteContext): boolean {
  const { device } = env;
  if (device.practice()) return true;
  return device.connected() && device.protocolVersion() >= NOTES_PROTOCOL_VERSION;
}

export function busy({ store }: NoteContext): boolean {
  const { isSending, isRestoringNote } = store.getState();
  return isSending || isRestoringNote;
}

export function canSendToDevice(context: NoteContext, note: Note = context.store.getState().draft): boolean {
  const { device } = context.env;
  if (busy(context) || device.updateHold() || !device.connected() || isNoteEmpty(note)) return false;
  return supportsNotes(context);
}

// The note as the display gets it: its body cut to what the display shows, its colours valid.
export function prepareForDevice(context: NoteContext, note: Note): Note {
  return {
    ...note,
    body: normalizeNoteBody(note.body),
    backgroundHex: normalizeNoteHex(note.backgroundHex, DEFAULT_BACKGROUND),
    textHex: normalizeNoteHex(note.textHex, DEFAULT_TEXT),
    title: derivedNoteTitle(note, context.env.translate("notes.untitled")),
  };
}

// The shown note becomes the only pinned one; the list keeps its own, uncut body.
function pin(context: NoteContext, prepared: Note): void {
  const { store } = context;
  const at = context.now();
  const shown = { isPinnedToDevice: true, lastShownAt: at, updatedAt: at };
  const notes = store
    .getState()
    .notes.map((note) => (note.id === prepared.id ? { ...note, ...shown } : { ...note, isPinnedToDevice: false }));
  const pinnedNote = { ...prepared, ...shown };
  context.writeNotes(notes, pinnedNote);
  const { draft } = store.getState();
  const sameTemplate = draft.templateId !== null && draft.templateId === prepared.templateId;
  if (draft.id === prepared.id || sameTemplate) {
    store.setState({ draft: notes.find((note) => note.id === prepared.id) ?? pinnedNote });
  }
}

// One show or clear exchange: the store is busy meanwhile, and every answer ends as a
// message; nothing is thrown out of it.
async function sendExchange(
  context: NoteContext,
  exchange: () => Promise<NoteOutcome>,
  answers: { succeeded(): void; focusKey: string; failedKey: string },
): Promise<void> {
  const { store, env } = context;
  store.setState({ isSending: true });
  try {
    const outcome = await exchange();
    if (outcome.kind === "success") answers.succeeded();
    else if (outcome.kind === "focusActive") context.confirm(answers.focusKey);
    else context.fail(env.translate(answers.failedKey, env.reasonText(outcome.reason)));
  } catch (failure) {
    context.fail(errorText(failure));
  } finally {
    store.setState({ isSending: false });
  }
}

export async function showNote(context: NoteContext, note: Note, fromQuick: boolean): Promise<void> {
  const { store, env } = context;
  const { device } = env;
  if (busy(context)) return;
  if (env.focusActive()) return context.confirm("notes.msg.finishFocus");
  if (!device.connected()) return context.confirm("notes.msg.offlineSave");
  if (!supportsNotes(context)) {
    device.checkForUpdate();
    return context.confirm("notes.msg.firmware");
  }
  const prepared = prepareForDevice(context, note);
  if (prepared.body === "") return context.confirm("notes.msg.empty");

  await sendExchange(context, () => device.syncNotesToDevice(deviceNoteList(prepared, store.getState().notes), prepared), {
    focusKey: "notes.msg.finishFocus",
    failedKey: "notes.msg.failed",
    succeeded() {
      pin(context, prepared);
      store.setState({ lastSentAt: context.now() });
      context.confirm(device.practice() ? "notes.msg.practice" : "notes.msg.shown");
      if (fromQuick) store.setState({ quickDraft: newEmptyNote(context.now()), isQuickNotePresented: false });
    },
  });
}

export async function clearNoteAndReturnToIdle(context: NoteContext): Promise<void> {
  const { store, env } = context;
  if (busy(context)) return;
  if (env.focusActive()) return context.confirm("notes.msg.focusTimer");
  if (!env.device.connected()) return context.confirm("notes.msg.offline");

  await sendExchange(context, () => env.device.clearNoteFromDevice(), {
    focusKey: "notes.msg.focusTimer",
    failedKey: "notes.msg.clearFailed",
    succeeded() {
      const notes = store.getState().notes.map((note) => (note.isPinnedToDevice ? { ...note, isPinnedToDevice: false } : note));
      context.writeNotes(notes, null);
      context.gate.key = null;
      context.confirm("notes.msg.idle");
    },
  });
}
