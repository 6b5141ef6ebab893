// The moments journal has no section or screen of its own: the document client calls its
// hooks on every save of a source, and the app's wiring attaches it.
import type { FeatureRegistration } from "../../shared/feature/registration";

export const journalFeature: FeatureRegistration = { name: "journal" };
