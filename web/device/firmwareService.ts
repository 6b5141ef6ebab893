// The one firmware updater of the page. Other features reach it here: they read its store
// (an update owns the device while `isUpdating` holds) and ask for a check.
import { FocusTimer } from "../productivity/focus/focusTimer";
import { deviceSession } from "./deviceSession";
import type { FirmwareReleaseOperations } from "./firmwareReleases";
import { FirmwareUpdater } from "./firmwareUpdater";

// Stands in until the cloud's release operations are plugged in: every request fails as an
// unreachable cloud would, so a check ends in "networkUnavailable" and nothing is installed.
const noCloud: FirmwareReleaseOperations = {
  latest: () => Promise.reject(unreachable()),
  installationSnapshot: () => Promise.reject(unreachable()),
  prepareReport: () => Promise.reject(unreachable()),
  submit: () => Promise.reject(unreachable()),
  report: () => Promise.reject(unreachable()),
};

function unreachable(): Error {
  return Object.assign(new Error("unavailable"), { name: "CloudError", kind: "unavailable", code: "" });
}

export const firmwareUpdater = new FirmwareUpdater({
  device: deviceSession,
  cloud: noCloud,
  focusActive: () => FocusTimer.active(),
});
