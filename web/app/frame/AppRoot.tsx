// The main window's root: onboarding until it is complete, then the frame; the screens kept
// beside it; the shared overlays; and the window following the theme and material settings.
import { Suspense, useLayoutEffect } from "react";
import { OverlayHost } from "../../shared/kit/OverlayHost";
import { AppFrame } from "./AppFrame";
import { installKitTexts } from "./kitTranslations";
import { lazyComponent, LoadBoundary } from "./lazyComponent";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { FRAME_REGISTRY } from "../features";
import type { FrameRegistry } from "./registry";
import { RootHosts } from "./RootHosts";
import { UiStore } from "./uiStore";
import { useThemeAndMaterial } from "./useThemeAndMaterial";
import { useWindowFocus } from "./windowChrome";

export function AppRoot({ registry = FRAME_REGISTRY }: { registry?: FrameRegistry }) {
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
