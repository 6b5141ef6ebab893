// The main window's root: onboarding until it is complete, then the frame; the screens kept
// beside it; the shared overlays; and the window following the theme and material settings.
import { Suspense, useLayoutEffect } from "react";
import { OverlayHost } from "../../shared/kit/OverlayHost";
import { AppFrame } from "./AppFrame";
import { installKitTexts } from "./kitTranslations";
import { lazyComponent, LoadBoundary } from "./lazyComponent";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { RegistryStore, type FrameRegistry } from "./registry";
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
  const Onboarding = !completed && registry.onboarding ? lazyComponent(registry.onboarding, true) : null;
  return (
    <>
      {Onboarding && held ? null : Onboarding ? (
        <LoadBoundary name="onboarding" fallback={null}>
          <Suspense fallback={null}>
            <Onboarding />
          </Suspense>
        </LoadBoundary>
      ) : (
        <AppFrame registry={registry} />
      )}
      <RootHosts registry={registry} />
      <OverlayHost />
    </>
  );
}
