// Where the frame finds the pages of the sections and the screens it hosts beside them, as
// the features registered them. Each entry loads its module on first use, so a page's code
// arrives only when it is first shown. A section without a page shows a placeholder with its
// title, and a missing screen is simply not shown.
import type { FeatureRegistration } from "../../shared/feature/registration";
import type { ComponentLoader, FeatureScreens } from "../../shared/feature/screens";
import type { Section } from "../../shared/feature/sections";

export interface FrameRegistry extends Partial<FeatureScreens> {
  sections: Partial<Record<Section, ComponentLoader<object>>>;
}

export function frameRegistry(features: readonly FeatureRegistration[]): FrameRegistry {
  const registry: FrameRegistry = { sections: {} };
  for (const feature of features) {
    for (const [section, page] of Object.entries(feature.pages ?? {}) as [Section, ComponentLoader<object> | null][]) {
      if (page) registry.sections[section] = page;
    }
    Object.assign(registry, feature.screens);
  }
  return registry;
}
