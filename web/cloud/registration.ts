// The cloud services in the main window: the start sequence asks for the installation
// identity and then starts the owner profile sync, which the quit flow stops.
import type { FeatureRegistration } from "../shared/feature/registration";
import { identityClient, type IdentityClient } from "./identityClient";
import { profileSync, type ProfileSync } from "./profile/profileSync";

export function cloudRegistration(identity: IdentityClient, sync: ProfileSync): FeatureRegistration {
  return {
    name: "cloud",
    services: {
      identity: { current: () => identity.current() },
      profileSync: { start: () => sync.start(), stop: () => sync.stop() },
    },
  };
}

export const cloudFeature: FeatureRegistration = cloudRegistration(identityClient, profileSync);
