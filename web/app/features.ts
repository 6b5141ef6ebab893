// The features of the main window. A feature plugs in here, once: its registration names
// its start services, its pages and screens, and its links into the frame. The features not
// built yet are listed with their sections, so the frame shows honest placeholders for them.
import { linkFrame } from "../shared/feature/frameLinks";
import type { FeatureRegistration } from "../shared/feature/registration";
import type { StartServices } from "../shared/feature/startServices";
import { frameRegistry, type FrameRegistry } from "./frame/registry";
import { deviceFeature } from "../device/registration";
import { statisticsFeature } from "../productivity/statistics/registration";
import { journalFeature } from "../productivity/journal/registration";
import { habitsFeature } from "../productivity/habits/registration";
import { tasksFeature } from "../productivity/tasks/registration";
import { focusFeature } from "../productivity/focus/registration";
import { notesFeature } from "../productivity/notes/registration";
import { cloudFeature } from "../cloud/registration";
import { guardFeature } from "../guard/registration";
import { settingsFeature } from "./settings/registration";
import { onboardingFeature } from "./onboarding/registration";

export const FEATURES: readonly FeatureRegistration[] = [
  deviceFeature,
  tasksFeature,
  notesFeature,
  habitsFeature,
  focusFeature,
  journalFeature,
  statisticsFeature,
  cloudFeature,
  guardFeature,
  settingsFeature,
  onboardingFeature,
];

export const FRAME_REGISTRY: FrameRegistry = frameRegistry(FEATURES);

// What the start sequence runs for the features; a feature names only its own services.
export function featureStartServices(features: readonly FeatureRegistration[] = FEATURES): StartServices {
  return Object.assign({}, ...features.map((feature) => feature.services ?? {})) as StartServices;
}

// Plugs every feature's links into the frame.
export function linkFeatures(features: readonly FeatureRegistration[] = FEATURES): void {
  for (const feature of features) if (feature.links) linkFrame(feature.links);
}
