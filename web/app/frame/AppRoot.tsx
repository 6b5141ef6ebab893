// The main window's root: onboarding until it is complete (on a new home its first step before
// its store has started), then the frame; the screens kept beside it; the shared overlays; and
// the window following the theme and material settings.
import { Suspense, useLayoutEffect } from "react";
import { OverlayHost } from "../../shared/kit/OverlayHost";
import { AppFrame } from "./AppFrame";
import { installKitTexts } from "./kitTranslations";
import { lazyComponent, LoadBoundary } from "./lazyComponent";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { RegistryStore, type FrameRegistry } from "./registry";
import { loadSetupIntro, SetupIntroStore } from "../onboarding/setupIntro";
import { RootHosts } from "./RootHosts";
import { UiStore } from "./uiStore";
import { useThemeAndMaterial } from "./useThemeAndMaterial";
import { useWindowFocus } from "./windowChrome";

// Without a registry given, the root draws with the one the features registered, once their
// code has loaded.
export function AppRoot({ registry: given }: { registry?: FrameRegistry }) {
  const registered = RegistryStore((state) => state.registry);
  const registry = given ?? registered;
  useThemeAndMaterial();
  useWindowFocus(UiStore);
  useLayoutEffect(installKitTexts, []);
  const onboarding = FrameLinkStore((links) => links.onboarding);
  // Without onboarding in the program there is nothing to complete first.
  const completed = useLinked(onboarding?.state, (state) => state.onboardingCompleted, true);
  const held = UiStore((state) => state.pagesHeld);
  // A new home's welcome step, drawn before the setup's store, until that store's screen can be.
  const intro = SetupIntroStore((state) => state.language !== null) && held;
  const Intro = intro ? lazyComponent(loadSetupIntro) : null;
  const onboardingScreen = completed ? undefined : registry.onboarding;
  // The setup's screen waits for the stores while the pages are held (the frame draws them
  // held), and its loader is asked for only then: the start has loaded its code meanwhile.
  const Setup = Intro ?? (held || !onboardingScreen ? null : lazyComponent(onboardingScreen, true));
  return (
    <>
      {Setup ? (
        <LoadBoundary name={Intro ? "the setup's first step" : "onboarding"} fallback={null}>
          <Suspense fallback={null}>
            <Setup />
          </Suspense>
        </LoadBoundary>
      ) : onboardingScreen ? null : (
        <AppFrame registry={registry} />
      )}
      <RootHosts registry={registry} />
      <OverlayHost />
    </>
  );
}
