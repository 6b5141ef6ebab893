// Where the frame finds the pages of the sections and the screens it hosts beside them, as
// the features registered them. Each entry loads its module on first use, so a page's code
// arrives only when it is first shown. A section without a page shows a placeholder with its
// title, and a missing screen is simply not shown.
import type { FeatureRegistration } from "../../shared/feature/registration";
import type { ComponentLoader, FeatureScreens } from "../../shared/feature/screens";
import type { Section } from "../../shared/feature/sections";
import { createStore, type Store } from "../../shared/kit/store";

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

// The registry the main window's root draws with. It is empty while the frame is drawn
// before the features' code has loaded, and filled once it has.
export const RegistryStore = createStore<{ registry: FrameRegistry }>(() => ({ registry: { sections: {} } }));

export function showRegistry(registry: FrameRegistry, store: Store<{ registry: FrameRegistry }> = RegistryStore): void {
  store.setState({ registry });
}
