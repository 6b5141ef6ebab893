// How a feature plugs into the main window: one object, listed once by the app, that names
// what the start sequence runs for it, the pages of the sections it owns, the screens it
// keeps beside the frame and the links through which the frame reads it.
import type { FrameLinks } from "./frameLinks";
import type { FeatureScreens, ComponentLoader } from "./screens";
import type { Section } from "./sections";
import type { StartServices } from "./startServices";

export interface FeatureRegistration {
  // Names the feature in diagnostics.
  name: string;
  services?: Partial<StartServices>;
  // The feature's sections. Null while a page is not built yet: the frame then shows the
  // section's placeholder, its title and nothing that pretends to be content.
  pages?: Partial<Record<Section, ComponentLoader<object> | null>>;
  screens?: Partial<FeatureScreens>;
  links?: Partial<FrameLinks>;
}
