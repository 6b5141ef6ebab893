// The screen the main window shows first: the onboarding until it is complete, else the page
// of the section the frame opens on. Its code is loaded before the first render, so the
// window, shown once the page reports ready, shows it drawn rather than empty.
import { frameLinks } from "../../shared/feature/frameLinks";
import { FRAME_REGISTRY } from "../features";
import { preloadComponent } from "./lazyComponent";
import type { FrameRegistry } from "./registry";
import { UiStore } from "./uiStore";

export function preloadFirstScreen(registry: FrameRegistry = FRAME_REGISTRY): Promise<void> {
  const onboarding = frameLinks().onboarding;
  const completed = onboarding ? onboarding.state.getState().onboardingCompleted : true;
  const loader = !completed && registry.onboarding ? registry.onboarding : registry.sections[UiStore.getState().section];
  return loader ? preloadComponent(loader) : Promise.resolve();
}
