// The notes' view of the device session. The practice port of the browser preview answers
// every note exchange at once, without a line.
import { type DeviceSession, isPracticePort } from "../../device/public";
import type { NoteDevice, NoteOutcome } from "./noteContext";
import { encodeNoteForDevice } from "./notePayload";

const answered = (id: string): Promise<NoteOutcome> => Promise.resolve({ kind: "success", id });

export function sessionNoteDevice(session: DeviceSession, checkForUpdate: () => void = () => undefined): NoteDevice {
  const snapshot = () => session.store.getState().snapshot;
  const practice = () => isPracticePort(snapshot().portPath);
  return {
    connected: () => session.connected(),
    practice,
    updateHold: () => session.suspended(),
    protocolVersion: () => snapshot().firmwareInfo?.protocolVersion ?? 0,
    connectionId: () => session.connectionId(),
    syncNotesToDevice: (list, shown) => (practice() ? answered(shown.id) : session.syncNotesToDevice(list, shown)),
    cacheNotesForTouch: (list) => (practice() ? answered("cache") : session.cacheNotesForTouch(list)),
    clearNoteFromDevice: () => (practice() ? answered("clear") : session.clearNoteFromDevice()),
    checkForUpdate,
  };
}

// The encoder the device session sends notes with.
export const noteEncoders = { encodeNote: (note: unknown) => encodeNoteForDevice(note) };
