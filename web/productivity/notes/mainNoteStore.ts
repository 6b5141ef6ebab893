// The main window's notes: the note store over the device session (which the app links in),
// the focus timer and the settings.
import { documents } from "../../core/documents";
import type { DeviceSession } from "../../device/public";
import { FocusTimer } from "../focus/public";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { isTextKey } from "../../shared/texts/textTable";
import type { NoteDevice } from "./noteContext";
import { sessionNoteDevice } from "./noteDevice";
import { createNoteStore, type NoteStoreApi } from "./noteStore";
import { errorCodes } from "../../core/errorCodes";

let linked: NoteDevice | null = null;

// Until the app links the session, the notes see no device.
const device: NoteDevice = {
  connected: () => linked?.connected() ?? false,
  practice: () => linked?.practice() ?? false,
  updateHold: () => linked?.updateHold() ?? false,
  protocolVersion: () => linked?.protocolVersion() ?? 0,
  connectionId: () => linked?.connectionId() ?? 0,
  syncNotesToDevice: (list, shown) => (linked ? linked.syncNotesToDevice(list, shown) : Promise.reject(new Error(errorCodes.notConnected))),
  cacheNotesForTouch: (list) => (linked ? linked.cacheNotesForTouch(list) : Promise.reject(new Error(errorCodes.notConnected))),
  clearNoteFromDevice: () => (linked ? linked.clearNoteFromDevice() : Promise.reject(new Error(errorCodes.notConnected))),
  // The firmware updater offers the update itself once it is part of the program.
  checkForUpdate: () => linked?.checkForUpdate(),
};

export function linkNoteDevice(session: DeviceSession): void {
  linked = sessionNoteDevice(session);
}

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
