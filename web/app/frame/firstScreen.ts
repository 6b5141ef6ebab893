// The screen the main window shows first: the onboarding until it is complete, else the page
// of the section the frame opens on. Its code is loaded before the first render, so the
// window, shown once the page reports ready, shows it drawn rather than empty. The other
// screens' code and the kit's whole icon table are fetched once the window is up, while the
// page is idle, and each page is drawn out of sight, so that their first visit is as quick as
// a later one. The note editors, kept mounted beside the frame, are mounted then too.
import { frameLinks } from "../../shared/feature/frameLinks";
import type { ComponentLoader, RehearsedPage } from "../../shared/feature/screens";
import type { Section } from "../../shared/feature/sections";
import { idleSteps } from "../../core/idle";
import { loadAllIcons } from "../../shared/kit/iconSet";
import { FRAME_REGISTRY } from "../features";
import { preloadComponent } from "./lazyComponent";
import { rehearsePage, type IdleScheduler } from "./pageRehearsal";
import type { FrameRegistry } from "./registry";
import { UiStore } from "./uiStore";

export function preloadFirstScreen(registry: FrameRegistry = FRAME_REGISTRY): Promise<void> {
  const onboarding = frameLinks().onboarding;
  const completed = onboarding ? onboarding.state.getState().onboardingCompleted : true;
  const loader = !completed && registry.onboarding ? registry.onboarding : registry.sections[UiStore.getState().section];
  return loader ? preloadComponent(loader).then(() => undefined) : Promise.resolve();
}

// The page preparation's steps follow each other within an idle period that has room.
const whenIdle = idleSteps();

const noop = () => undefined;

// The element the frame shows its section's page in.
const sectionView = (): Element | null => document.querySelector(".app .view");

// A page is drawn out of sight twice. The engine compiles code that has run more than once
// into faster code, and after a second drawing the first visit runs that code: a page drawn
// once only (its first visit then runs code that ran once) was seen to take 1.5 to 2 times its
// later visits. A page too large to lay out, or that took longer than a long task to draw (a
// year of tasks), ran its code many times in its one drawing, and drawing it again would cost
// as much again. A page may ask for more rehearsals, or to be drawn with its effects. The time
// is from asking to drawn, idle moments between included, so a busy machine reads a few times
// a quiet one's: the bound is set for the busy one.
const REHEARSALS = 2;
export const REDRAW_WITHIN_MS = 50;
// What a page asks before its drawings ahead is waited for this long at most: an answer that
// does not come holds neither its drawings ahead nor the pages and screens prepared after it.
export const PREPARE_WITHIN_MS = 3000;

// First the note editors kept beside the frame, and the icon table (every page draws icons);
// then each page: its code, then rehearsals of its drawing; then the code of the screens kept
// beside them. One step per idle moment, so that input is never held up. A page already shown
// or on its way is left alone.
export function prepareLaterScreens(
  registry: FrameRegistry = FRAME_REGISTRY,
  idle: IdleScheduler = whenIdle,
  redrawWithinMs = REDRAW_WITHIN_MS,
  prepareWithinMs = PREPARE_WITHIN_MS,
): Promise<void> {
  const { sections, ...screens } = registry;
  const inIdleMoment = <T>(step: () => Promise<T>) => new Promise<T>((resolve) => idle(() => void step().then(resolve)));
  const preparePage = async (section: Section, loader: ComponentLoader<object>) => {
    const Page: RehearsedPage | null = await inIdleMoment(() => preloadComponent(loader));
    if (!Page) return;
    const { effects = false, rehearsals = REHEARSALS, prepare } = Page.rehearsal ?? {};
    // An answer that does not come leaves the page to ask on its visit, as it would have.
    // The bound runs from the request, not from before the idle moment it waits for.
    if (prepare)
      await inIdleMoment(() => Promise.race([prepare().then(noop, noop), new Promise<void>((resolve) => setTimeout(resolve, prepareWithinMs))]));
    for (let rehearsal = 0; rehearsal < rehearsals; rehearsal++) {
      const again = await inIdleMoment(async () => {
        // shown meanwhile: its visit has done what a rehearsal would
        const shown = UiStore.getState().section === section && sectionView() !== null;
        if (shown) return false;
        // The second drawing, of a page known to draw quickly, draws it again over itself as
        // its visit does.
        const done = await rehearsePage(Page, { stage: sectionView, idle, redraw: rehearsal > 0, effects }).catch(() => null);
        // Read by the start-up benchmark, to tell a first visit that came before its page's
        // rehearsals from one that came after.
        performance.mark(`qorvex:rehearsed:${section}`, { detail: done });
        return done !== null && done.laidOut && done.drawMs <= redrawWithinMs;
      });
      if (!again) return;
    }
  };
  const steps: (() => Promise<void>)[] = [
    () =>
      inIdleMoment(() => {
        UiStore.setState({ standingScreensMounted: true });
        return loadAllIcons().catch(() => undefined);
      }),
    ...(Object.entries(sections) as [Section, ComponentLoader<object>][]).map(([section, loader]) => () => preparePage(section, loader)),
    ...(Object.values(screens) as ComponentLoader<never>[]).map((loader) => () => inIdleMoment(() => preloadComponent(loader)).then(() => undefined)),
  ];
  return steps.reduce<Promise<void>>((previous, step) => previous.then(step), Promise.resolve());
}
