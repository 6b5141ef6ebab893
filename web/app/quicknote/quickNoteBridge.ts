// The main window's end of the quick-note channel: it answers the quick-note window with the
// quick draft and the device's state, and saves and sends for it through the note store.
import type { ObservableStore } from "../../shared/feature/startServices";
import type { Language } from "../../shared/texts/language";
import { isNoteEmpty, newEmptyNote, type Note } from "../../shared/notes/note";
import {
  quickNoteContext,
  readToMain,
  sendQuickDraft,
  TO_MAIN,
  TO_WINDOW,
  type QuickNoteContext,
  type QuickNoteEnvironment,
  type QuickNoteHost,
  type ToWindowMessage,
} from "../../shared/quicknote/channel";

export interface QuickNoteBridgeDeps {
  on(name: string, handler: (payload: unknown) => void): () => void;
  emitTo(label: string, name: string, payload: unknown): Promise<void>;
  // The note store's quick note; null while the notes are not part of the program.
  host(): QuickNoteHost | null;
  device: ObservableStore<{ snapshot: { connectionState: string }; firmwareUpdateSuspended: boolean }>;
  // A firmware update holds the device.
  updating(): boolean;
  firmwareChanges?: ObservableStore<unknown>;
  focus: ObservableStore<{ phase: string }>;
  settings: ObservableStore<{ language: Language; dark: boolean; material: boolean }>;
  showMain(): void;
  navigate(section: string): void;
}

export interface QuickNoteBridge {
  start(): void;
}

// How many of the last saves a late second request of the same draft still finds.
const REMEMBERED_SAVES = 8;

export function createQuickNoteBridge(deps: QuickNoteBridgeDeps): QuickNoteBridge {
  // Stands in for the note store's quick draft while there is none.
  let looseDraft = newEmptyNote();
  let lastEnvironment = "";
  let started = false;
  // A quick draft the window sent before is the note it was saved as: the window may send it
  // again (a save it gave up waiting for, a close right after), and that must update the
  // saved note instead of adding another. Only the last few saves are remembered: the window
  // takes the next draft as soon as a save is over, and a day of quick notes must not grow
  // the main page for good.
  const savedAs = new Map<string, string>();

  const asSaved = (draft: Note): Note => {
    const id = savedAs.get(draft.id);
    return id === undefined ? draft : { ...draft, id };
  };
  const remember = (draftId: string, noteId: string) => {
    for (const id of draftId === noteId ? [draftId] : [draftId, noteId]) {
      // Set anew, so that the most recent saves are the last ones kept.
      savedAs.delete(id);
      savedAs.set(id, noteId);
    }
    for (const id of savedAs.keys()) {
      if (savedAs.size <= REMEMBERED_SAVES * 2) break;
      savedAs.delete(id);
    }
  };

  const context = (): QuickNoteContext => {
    const host = deps.host();
    const device = deps.device.getState();
    return quickNoteContext({
      connectionState: device.snapshot.connectionState,
      updating: device.firmwareUpdateSuspended || deps.updating(),
      focusPhase: deps.focus.getState().phase,
      supportsNotes: host?.supportsNotes() ?? false,
      practice: false,
      notes: host?.state.getState() ?? null,
    });
  };
  const environment = (): QuickNoteEnvironment => {
    const { language, dark, material } = deps.settings.getState();
    return { context: context(), language, dark, material };
  };
  const quickDraft = () => deps.host()?.state.getState().quickDraft ?? looseDraft;
  const setQuickDraft = (draft: Note) => {
    const host = deps.host();
    if (host) host.setQuickDraft(draft);
    else looseDraft = draft;
  };

  const send = (message: ToWindowMessage) => {
    deps.emitTo("quicknote", TO_WINDOW, message).catch(() => undefined);
  };
  const sync = () => send({ type: "sync", draft: quickDraft(), ...environment() });

  const save = (draft: Note): boolean => {
    const host = deps.host();
    const carried = asSaved(draft);
    setQuickDraft(carried);
    const saved = host?.saveQuickNote() ?? null;
    if (saved) remember(draft.id, saved.id);
    return saved !== null;
  };

  const sendToDevice = async (draft: Note): Promise<boolean> => {
    const host = deps.host();
    if (!host) return false;
    const carried = asSaved(draft);
    setQuickDraft(carried);
    // Sending saves first; the saved note is the first quick draft with another id.
    const watch = host.state.subscribe((state) => {
      if (state.quickDraft.id !== carried.id && !isNoteEmpty(state.quickDraft)) {
        remember(draft.id, state.quickDraft.id);
        watch();
      }
    });
    try {
      return await sendQuickDraft(host.state, () => host.sendQuickNote());
    } finally {
      watch();
    }
  };

  const handle = async (payload: unknown) => {
    const message = readToMain(payload);
    if (!message) return;
    switch (message.type) {
      case "hello": {
        const host = deps.host();
        if (host) host.prepareQuickNote();
        else if (isNoteEmpty(looseDraft)) looseDraft = newEmptyNote();
        sync();
        return;
      }
      case "draft":
        setQuickDraft(asSaved(message.draft));
        return;
      case "save":
        send({ type: "result", id: message.id, ok: save(message.draft) });
        sync();
        return;
      case "send": {
        const ok = await sendToDevice(message.draft);
        send({ type: "result", id: message.id, ok });
        sync();
        return;
      }
      case "close":
        setQuickDraft(asSaved(message.draft));
        deps.host()?.persistQuickDraftIfNeeded();
        return;
      case "open-main":
        deps.showMain();
        if (message.section) deps.navigate(message.section);
    }
  };

  const checkEnvironment = () => {
    const current = environment();
    const text = JSON.stringify(current);
    if (text === lastEnvironment) return;
    lastEnvironment = text;
    send({ type: "environment", ...current });
  };

  return {
    start() {
      if (started) return;
      started = true;
      lastEnvironment = JSON.stringify(environment());
      deps.on(TO_MAIN, (payload) => void handle(payload));
      deps.device.subscribe(checkEnvironment);
      deps.firmwareChanges?.subscribe(checkEnvironment);
      deps.settings.subscribe(checkEnvironment);
      deps.focus.subscribe((state, previous) => {
        if (state.phase !== previous.phase) checkEnvironment();
      });
      deps.host()?.state.subscribe((state, previous) => {
        if (state.isSending !== previous.isSending || state.isRestoringNote !== previous.isRestoringNote) checkEnvironment();
      });
    },
  };
}
