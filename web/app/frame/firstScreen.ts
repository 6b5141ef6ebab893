// The screen the main window shows first: the onboarding until it is complete, else the page
// of the section the frame opens on. Its code is loaded before the first render, so the
// window, shown once the page reports ready, shows it drawn rather than empty. The other
// screens' code, and the kit's whole icon table, are fetched once the window is up, while the
// page is idle, so that their first visit is as quick as a later one.
import { frameLinks } from "../../shared/feature/frameLinks";
import type { ComponentLoader } from "../../shared/feature/screens";
import { loadAllIcons } from "../../shared/kit/iconSet";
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

// Runs `work` when the page has nothing else to do; where the engine cannot say, soon.
export type IdleScheduler = (work: () => void) => void;

const whenIdle: IdleScheduler = (work) => {
  if (typeof requestIdleCallback === "function") requestIdleCallback(() => work(), { timeout: 2000 });
  else setTimeout(work, 50);
};

// The icon table first (every page draws icons), then the pages in the sidebar's order and
// the screens kept beside them, one module per idle moment so that input is never held up.
export function prepareLaterScreens(registry: FrameRegistry = FRAME_REGISTRY, idle: IdleScheduler = whenIdle): Promise<void> {
  const { sections, ...screens } = registry;
  const loaders = [...Object.values(sections), ...Object.values(screens)] as ComponentLoader<never>[];
  const steps: (() => Promise<void>)[] = [
    () => loadAllIcons().catch(() => undefined),
    ...loaders.map((loader) => () => preloadComponent(loader)),
  ];
  return steps.reduce<Promise<void>>(
    (previous, step) => previous.then(() => new Promise<void>((resolve) => idle(() => void step().then(resolve)))),
    Promise.resolve(),
  );
}
