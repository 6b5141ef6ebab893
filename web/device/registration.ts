// The device link and the firmware updater in the main window: the start sequence
// initialises the session and runs its auto-connection as onboarding allows, loads the
// updater's documents and keeps it in step with the link; the frame reads the connection and
// the firmware notice from them.
import type { FeatureRegistration } from "../shared/feature/registration";
import { mapStore } from "../shared/feature/startServices";
import { deviceSession, type DeviceSession } from "./deviceSession";
import { isConnected } from "./deviceStore";
import { firmwareUpdater } from "./update/firmwareService";
import type { FirmwareState } from "./update/firmwareStore";
import type { FirmwareUpdater } from "./update/firmwareUpdater";
import { isUpdating } from "./update/updateProgress";

export function deviceRegistration(session: DeviceSession, updater: FirmwareUpdater): FeatureRegistration {
  return {
    name: "device",
    services: {
      device: {
        store: session.store,
        init: () => void session.init(),
        isConnected,
        startAutoConnection: () => session.startAutoConnection(),
        stopAutoConnection: () => session.stopAutoConnection(),
      },
      firmware: {
        store: updater.store,
        init: () => updater.init(),
        // The sequence hands back a state this store gave it.
        isUpdating: (state) => isUpdating(state as FirmwareState),
        checkForUpdate: (silent) => updater.checkForUpdate(silent),
        deviceConnectionChanged: (connected) => updater.deviceConnectionChanged(connected),
      },
    },
    links: {
      device: {
        connection: mapStore(session.store, (state) => ({ connectionState: state.snapshot.connectionState })),
        validateConnectionAfterWake: () => void session.validateConnectionAfterWake(),
      },
      firmware: {
        notice: mapStore(updater.store, ({ state }) => ({
          stage: state.stage,
          firmwareVersion: state.manifest?.firmwareVersion ?? null,
        })),
      },
    },
  };
}

export const deviceFeature: FeatureRegistration = deviceRegistration(deviceSession, firmwareUpdater);
