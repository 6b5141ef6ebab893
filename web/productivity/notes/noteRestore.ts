// Putting the user's notes back on the device after whatever may have replaced them: a
// reconnect, an update, a focus session, a change of the list. A gate remembers the last list
// that went out on this link, so repeated triggers send nothing; a busy device turns a
// restore into a retry mark, which the schedule tries twice more, 2 s apart.
import type { Note } from "../../shared/notes/note";
import type { NoteContext } from "./noteContext";
import { deviceNoteList, sortNotes } from "./noteOrder";
import { supportsNotes } from "./noteShow";
import { isNoteEmpty } from "./noteText";

const scheduleTries = 3;
const retryPauseMs = 2000;

export function activeDisplayedNote({ store }: NoteContext): Note | null {
  const { notes, pinnedNote } = store.getState();
  return notes.find((note) => note.isPinnedToDevice) ?? pinnedNote;
}

export function restoreKey(connectionId: number, list: readonly Note[], show: boolean): string {
  return `${connectionId}:${list.map((note) => `${note.id}:${note.updatedAt}`).join("|")}:${show}`;
}

export async function restorePinnedNoteIfNeeded(context: NoteContext, show: boolean): Promise<void> {
  const { store, env, gate } = context;
  const { device } = env;
  if (store.getState().isRestoringNote) {
    store.setState({ cacheNeedsRetry: true });
    return;
  }
  store.setState({ cacheNeedsRetry: false });
  if (store.getState().isSending || device.updateHold()) {
    store.setState({ cacheNeedsRetry: true });
    return;
  }
  // The display belongs to the focus timer.
  if (env.focusActive()) return;
  if (!device.connected()) {
    gate.key = null;
    return;
  }
  if (!supportsNotes(context)) return;
  const displayed = activeDisplayedNote(context);
  const lead = displayed ?? sortNotes(store.getState().notes).find((note) => !isNoteEmpty(note));
  if (!lead) return;
  const list = deviceNoteList(lead, store.getState().notes);
  if (list.length === 0) return;
  const showMode = show && displayed !== null;
  const key = restoreKey(device.connectionId(), list, showMode);
  if (key === gate.key) return;

  store.setState({ isRestoringNote: true });
  try {
    const outcome = showMode ? await device.syncNotesToDevice(list, lead) : await device.cacheNotesForTouch(list);
    // A restore that lost the device ends quietly; the disconnect clears the gate.
    if (!device.connected()) return;
    if (outcome.kind === "success") {
      gate.key = key;
      store.setState({ cachedNoteCount: list.length, errorMessage: null });
      if (showMode) context.confirm("notes.msg.restored");
    } else {
      store.setState({ cacheNeedsRetry: true, errorMessage: env.translate("notes.msg.cacheRetry") });
    }
  } catch {
    if (!device.connected()) return;
    store.setState({ cacheNeedsRetry: true, errorMessage: env.translate("notes.msg.cacheFailed") });
  } finally {
    store.setState({ isRestoringNote: false });
  }
}

export function resetRestoreGate(context: NoteContext): void {
  context.gate.key = null;
  context.store.setState({ cachedNoteCount: 0, cacheNeedsRetry: false });
}

export interface RestoreSchedule {
  schedule(delayMs: number, show: boolean): void;
  cancel(): void;
}

// One pending restore at most; a newer schedule or a cancel stops an older one before its
// next try (a try that runs finishes).
export function createRestoreSchedule(context: NoteContext): RestoreSchedule {
  const sleep = context.env.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  let timer: ReturnType<typeof setTimeout> | null = null;
  let generation = 0;

  function cancel(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    generation += 1;
  }

  async function tries(mine: number, show: boolean): Promise<void> {
    for (let attempt = 1; attempt <= scheduleTries; attempt += 1) {
      if (generation !== mine) return;
      await restorePinnedNoteIfNeeded(context, show);
      if (!context.store.getState().cacheNeedsRetry || attempt === scheduleTries) return;
      await sleep(retryPauseMs);
    }
  }

  return {
    schedule(delayMs, show) {
      cancel();
      const mine = generation;
      timer = setTimeout(() => {
        timer = null;
        void tries(mine, show);
      }, delayMs);
    },
    cancel,
  };
}
