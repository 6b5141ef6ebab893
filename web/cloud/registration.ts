// The cloud services in the main window: the start sequence asks for the installation
// identity and then starts the owner profile sync, which the quit flow stops; in the browser
// preview every pairing is confirmed by the user first.
import type { FeatureRegistration } from "../shared/feature/registration";
import { identityClient, type IdentityClient } from "./identityClient";
import { installPairingGuard, previewPairingGuard } from "./pairing/pairingGuard";
import { profileSync, type ProfileSync } from "./profile/profileSync";

export function cloudRegistration(identity: IdentityClient, sync: ProfileSync): FeatureRegistration {
  return {
    name: "cloud",
    services: {
      identity: { current: () => identity.current() },
      profileSync: { start: () => sync.start(), stop: () => sync.stop() },
      // The device link offers no practice port yet, so no pairing is on one.
      previewPairingGuard: { install: () => installPairingGuard(previewPairingGuard(() => false)) },
    },
  };
}

export const cloudFeature: FeatureRegistration = cloudRegistration(identityClient, profileSync);
