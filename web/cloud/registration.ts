// The cloud feature in the main window: the support outbox starts with the program, the
// support screen is hosted beside the frame, and the frame reads the unread replies from it.
import type { FeatureRegistration } from "../shared/feature/registration";
import type { SupportLink } from "../shared/feature/frameLinks";
import { mapStore } from "../shared/feature/startServices";
import { supportService } from "./supportService";
import { unreadCount } from "./supportState";

const supportLink: SupportLink = {
  state: mapStore(supportService.store, (state) => ({ unreadCount: unreadCount(state), isPresented: state.isPresented })),
  present: () => supportService.present(),
  dismiss: () => void supportService.dismiss(),
  flushDraft: () => supportService.flushDraft().then(() => undefined),
};

export const cloudFeature: FeatureRegistration = {
  name: "cloud",
  services: {
    support: { start: () => supportService.start() },
  },
  screens: {
    support: () => import("./SupportScreen"),
  },
  links: { support: supportLink },
};
