// The cloud feature in the main window: the support outbox starts with the program, the
// support screen is hosted beside the frame, and the frame reads the unread replies from it;
// the device heartbeat follows the device session's connections and stops at quit.
import type { FeatureRegistration } from "../shared/feature/registration";
import type { SupportLink } from "../shared/feature/frameLinks";
import { mapStore } from "../shared/feature/startServices";
import { attachDeviceHeartbeat, deviceHeartbeat } from "./deviceHeartbeat";
import { supportService } from "./supportService";
import { unreadCount } from "./supportState";

const supportLink: SupportLink = {
  state: mapStore(supportService.store, (state) => ({ unreadCount: unreadCount(state), isPresented: state.isPresented })),
  present: () => supportService.present(),
  dismiss: () => void supportService.dismiss(),
  flushDraft: () => supportService.flushDraft().then(() => undefined),
};

// The session calls the heartbeat from its first connection on, which may come before any
// start service runs.
attachDeviceHeartbeat();

export const cloudFeature: FeatureRegistration = {
  name: "cloud",
  services: {
    support: { start: () => supportService.start() },
    heartbeat: { stop: () => deviceHeartbeat.stop() },
  },
  screens: {
    support: () => import("./SupportScreen"),
  },
  links: { support: supportLink },
};
