// The main window's notes: the note store over the device session, the focus timer and the
// settings, and the note payload plugged into the session.
import { documents } from "../../core/documents";
import { deviceSession } from "../../device/deviceSession";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { isTextKey } from "../../shared/texts/textTable";
import { FocusTimer } from "../focus/focusTimer";
import type { NoteDevice, NoteOutcome } from "./noteContext";
import { encodeNoteForDevice } from "./notePayload";
import { createNoteStore, type NoteStoreApi } from "./noteStore";

// The simulated device of the browser preview; it answers every exchange at once.
export const PRACTICE_PORT_PATH = "mock://esp32-s3";

const practice = () => deviceSession.store.getState().snapshot.portPath === PRACTICE_PORT_PATH;
const answered = (id: string): Promise<NoteOutcome> => Promise.resolve({ kind: "success", id });

const device: NoteDevice = {
  connected: () => deviceSession.connected(),
  practice,
  updateHold: () => deviceSession.suspended(),
  protocolVersion: () => deviceSession.store.getState().snapshot.firmwareInfo?.protocolVersion ?? 0,
  connectionId: () => deviceSession.connectionId(),
  syncNotesToDevice: (list, shown) => (practice() ? answered(shown.id) : deviceSession.syncNotesToDevice(list, shown)),
  cacheNotesForTouch: (list) => (practice() ? answered("cache") : deviceSession.cacheNotesForTouch(list)),
  clearNoteFromDevice: () => (practice() ? answered("clear") : deviceSession.clearNoteFromDevice()),
  // The firmware updater offers the update itself once it is part of the program.
  checkForUpdate: () => undefined,
};

export const NoteStore: NoteStoreApi = createNoteStore({
  documents,
  device,
  focusActive: () => FocusTimer.active(),
  language: () => SettingsStore.getState().language,
  translate: (key, ...args) => SettingsStore.translate(key, ...args),
  reasonText(reason) {
    const key = `notes.reason.${reason}`;
    return isTextKey(key) ? SettingsStore.translate(key) : reason;
  },
});

// The device session sends notes with this store's payload.
export function attachNotePayload(): void {
  deviceSession.attachEncoders({ ...deviceSession.encoders, encodeNote: (note) => encodeNoteForDevice(note) });
}
