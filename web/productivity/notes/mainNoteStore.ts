// The main window's notes: the note store over the device session, the focus timer and the
// settings.
import { documents } from "../../core/documents";
import { deviceSession } from "../../device/deviceSession";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { isTextKey } from "../../shared/texts/textTable";
import { FocusTimer } from "../focus/focusTimer";
import { sessionNoteDevice } from "./noteDevice";
import { createNoteStore, type NoteStoreApi } from "./noteStore";

export const NoteStore: NoteStoreApi = createNoteStore({
  documents,
  // The firmware updater offers the update itself once it is part of the program.
  device: sessionNoteDevice(deviceSession),
  focusActive: () => FocusTimer.active(),
  language: () => SettingsStore.getState().language,
  translate: (key, ...args) => SettingsStore.translate(key, ...args),
  reasonText(reason) {
    const key = `notes.reason.${reason}`;
    return isTextKey(key) ? SettingsStore.translate(key) : reason;
  },
});
