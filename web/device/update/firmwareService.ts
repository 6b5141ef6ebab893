// The one firmware updater of the page. Other features reach it here: they read its store
// (an update owns the device while `isUpdating` holds) and ask for a check. The app links in
// the cloud's release operations and the focus timer.
import { deviceSession } from "../deviceSession";
import { FirmwareUpdater } from "./firmwareUpdater";

export const firmwareUpdater = new FirmwareUpdater({ device: deviceSession });
