// The settings section. The page gathers the preferences of every feature, so it is composed
// here, where the features may all be reached.
import type { FeatureRegistration } from "../../shared/feature/registration";

export const settingsFeature: FeatureRegistration = {
  name: "settings",
  pages: { settings: () => import("./SettingsPage") },
};
