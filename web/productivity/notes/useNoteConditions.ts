// What the notes page and editor show about the device and the focus timer. Read through the
// stores, so that the pages render again whenever the link, the update hold, the protocol
// version or the focus phase changes.
import { deviceSession, isConnected, isPracticePort } from "../../device/public";
import { needsNoteFirmware } from "../../shared/quicknote/channel";
import { FocusTimer } from "../focus/public";
import { NoteStore } from "./mainNoteStore";

export interface NoteConditions {
  connected: boolean;
  updateHold: boolean;
  // The device's protocol version, 0 when unknown; part of the view so a change re-renders.
  protocolVersion: number;
  // A focus session runs or is paused: the display belongs to the timer.
  focusBusy: boolean;
  // The connected device is below the notes protocol: it needs a firmware update first.
  needsFirmware: boolean;
}

export function useNoteConditions(): NoteConditions {
  const connected = deviceSession.store((state) => isConnected(state.snapshot));
  const updateHold = deviceSession.store((state) => state.firmwareUpdateSuspended);
  const protocolVersion = deviceSession.store((state) => state.snapshot.firmwareInfo?.protocolVersion ?? 0);
  const practice = deviceSession.store((state) => isPracticePort(state.snapshot.portPath));
  const focusBusy = FocusTimer((state) => state.phase === "running" || state.phase === "paused");
  const needsFirmware = needsNoteFirmware({ connected, isMock: practice, supportsNotes: NoteStore.supportsNotes() });
  return { connected, updateHold, protocolVersion, focusBusy, needsFirmware };
}
