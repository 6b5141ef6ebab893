// The device link in the main window: the start sequence initialises the session and runs
// its auto-connection as onboarding allows, and the frame reads the connection from it.
import type { FeatureRegistration } from "../shared/feature/registration";
import { mapStore } from "../shared/feature/startServices";
import { deviceSession, type DeviceSession } from "./deviceSession";
import { isConnected } from "./deviceStore";

export function deviceRegistration(session: DeviceSession): FeatureRegistration {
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
    },
    links: {
      device: {
        connection: mapStore(session.store, (state) => ({ connectionState: state.snapshot.connectionState })),
        validateConnectionAfterWake: () => void session.validateConnectionAfterWake(),
      },
    },
  };
}

export const deviceFeature: FeatureRegistration = deviceRegistration(deviceSession);
