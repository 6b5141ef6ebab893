// The quick note inside the main window: the quick-note editor in a bare dialog over the
// note store's quick draft, shown while the store presents it.
import { useState } from "react";
import "../../shared/styles/notes.css";
import { deviceSession, isPracticePort } from "../../device/public";
import { FocusTimer } from "../focus/public";
import { Dialog } from "../../shared/kit/Dialog";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { quickNoteContext, sendQuickDraft, updaterHoldsDevice, type QuickNoteContext } from "../../shared/quicknote/channel";
import { QuickNoteEditor, type QuickNoteModel } from "../../shared/quicknote/QuickNoteEditor";
import { SettingsStore } from "../../shared/settings/settingsStore";
import type { Language } from "../../shared/texts/language";
import { NoteStore } from "./mainNoteStore";
import type { NoteStoreApi } from "./noteStore";

function OpenQuickNote({ notes, context, language }: { notes: NoteStoreApi; context: QuickNoteContext; language: Language }) {
  const draft = notes((state) => state.quickDraft);
  const [presented] = useState(() => Date.now());
  const model: QuickNoteModel = {
    language,
    draft,
    context,
    presented,
    setBody: (body) => notes.updateQuickDraft((note) => ({ ...note, body })),
    applyStyle: (style) => notes.applyQuickStyle(style),
    save: async () => notes.saveQuickNote() !== null,
    send: () => sendQuickDraft(notes, () => notes.sendQuickNote()),
    close: () => notes.closeQuickNote(),
  };
  return (
    <Dialog open bare width={520} dismissible={!context.isSending} onClose={model.close}>
      <QuickNoteEditor model={model} />
    </Dialog>
  );
}

// `context` carries the store's own flags as the caller read them.
export function QuickNoteDialog(props: { notes: NoteStoreApi; context: QuickNoteContext; language: Language }) {
  const presented = props.notes((state) => state.isQuickNotePresented);
  return presented ? <OpenQuickNote {...props} /> : null;
}

function useQuickNoteContext(): QuickNoteContext {
  const connectionState = deviceSession.store((state) => state.snapshot.connectionState);
  const suspended = deviceSession.store((state) => state.firmwareUpdateSuspended);
  const practice = deviceSession.store((state) => isPracticePort(state.snapshot.portPath));
  // Read so that a device that learns its version renders again; the store decides by it.
  deviceSession.store((state) => state.snapshot.firmwareInfo?.protocolVersion);
  const notice = FrameLinkStore((links) => links.firmware?.notice ?? null);
  const installing = useLinked(notice, (state) => updaterHoldsDevice(state.stage), false);
  const focusPhase = FocusTimer((state) => state.phase);
  const isSending = NoteStore((state) => state.isSending);
  const isRestoringNote = NoteStore((state) => state.isRestoringNote);
  return quickNoteContext({
    connectionState,
    updating: suspended || installing,
    focusPhase,
    supportsNotes: NoteStore.supportsNotes(),
    practice,
    notes: { isSending, isRestoringNote },
  });
}

function LiveQuickNote() {
  const language = SettingsStore((state) => state.language);
  return <QuickNoteDialog notes={NoteStore} context={useQuickNoteContext()} language={language} />;
}

export default function QuickNoteModal() {
  const presented = NoteStore((state) => state.isQuickNotePresented);
  return presented ? <LiveQuickNote /> : null;
}
