// The one firmware updater of the page. Other features reach it here: they read its store
// (an update owns the device while `isUpdating` holds) and ask for a check.
import { firmwareCloud } from "../cloud/firmwareCloud";
import { FocusTimer } from "../productivity/focus/focusTimer";
import { deviceSession } from "./deviceSession";
import { FirmwareUpdater } from "./firmwareUpdater";

export const firmwareUpdater = new FirmwareUpdater({
  device: deviceSession,
  cloud: firmwareCloud,
  focusActive: () => FocusTimer.active(),
});
