// The cloud services in the main window: the start sequence asks for the installation
// identity and then starts the owner profile sync and the support outbox, which the quit flow
// stops; the support screen is hosted beside the frame, and the frame reads the unread replies
// from it; the device heartbeat follows the device session's connections and stops at quit. In
// the browser preview every pairing is confirmed by the user first.
import type { FeatureRegistration } from "../shared/feature/registration";
import type { SupportLink } from "../shared/feature/frameLinks";
import { mapStore } from "../shared/feature/startServices";
import { deviceSession, isPracticePort } from "../device/public";
import { attachDeviceHeartbeat, deviceHeartbeat } from "./deviceHeartbeat";
import { identityClient, type IdentityClient } from "./identityClient";
import { installPairingGuard, previewPairingGuard } from "./pairing/pairingGuard";
import { profileSync, type ProfileSync } from "./profile/profileSync";
import { supportService } from "./supportService";
import { unreadCount } from "./supportState";

const supportLink: SupportLink = {
  state: mapStore(supportService.store, (state) => ({ unreadCount: unreadCount(state), isPresented: state.isPresented })),
  present: () => supportService.present(),
  dismiss: () => void supportService.dismiss(),
  flushDraft: () => supportService.flushDraft().then(() => undefined),
};

export function cloudRegistration(identity: IdentityClient, sync: ProfileSync): FeatureRegistration {
  return {
    name: "cloud",
    services: {
      identity: { current: () => identity.current() },
      profileSync: { start: () => sync.start(), stop: () => sync.stop() },
      support: { start: () => supportService.start() },
      heartbeat: { stop: () => deviceHeartbeat.stop() },
      previewPairingGuard: {
        install: () => installPairingGuard(previewPairingGuard(() => isPracticePort(deviceSession.store.getState().snapshot.portPath))),
      },
    },
    screens: {
      support: () => import("./SupportScreen"),
    },
    links: { support: supportLink },
  };
}

// The session calls the heartbeat from its first connection on, which may come before any
// start service runs.
attachDeviceHeartbeat();

export const cloudFeature: FeatureRegistration = cloudRegistration(identityClient, profileSync);
