// The main window follows the settings: the colour theme and language on the document
// element, the native window's theme, and the backdrop material where the system has it.
import { useEffect, useLayoutEffect, useRef } from "react";
import { call as bridgeCall, isDesktop as insideProgram, osInfo, type CallCommand } from "../../core/bridge";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { type Appearance } from "../../shared/settings/fields";
import { applyMaterialClass, applyTheme } from "../../shared/styles/theme";

export interface ThemeSettings {
  dark: boolean;
  language: string;
  appearance: Appearance;
  material: boolean;
}

// The settings as a render hook with a selector (the settings store is one).
export type ThemeSettingsHook = <U>(select: (state: ThemeSettings) => U) => U;

export interface WindowLookDeps {
  call: CallCommand;
  isDesktop: boolean;
  // Whether the system can show the backdrop material.
  supportsMaterial(): Promise<boolean>;
  root: HTMLElement;
}

export interface WindowLook {
  // The native title bar follows a fixed theme, or the system's for "system".
  followAppearance(appearance: Appearance): void;
  followMaterial(material: boolean): Promise<void>;
}

export function createWindowLook(deps: WindowLookDeps): WindowLook {
  const { call, isDesktop, root } = deps;
  let support: Promise<boolean> | null = null;
  // Each change of the setting outdates the runs before it.
  let latest = 0;

  return {
    followAppearance(appearance) {
      if (!isDesktop) return;
      call("window:set_theme", { theme: appearance === "system" ? null : appearance }).catch(() => undefined);
    },
    async followMaterial(material) {
      if (!isDesktop) return;
      const run = ++latest;
      if (!material) applyMaterialClass(false, root);
      // Asked once per page; an error counts as no support and is not asked again.
      support ??= deps.supportsMaterial().catch(() => false);
      const supported = material && (await support);
      let on = false;
      if (supported) {
        on = await call("window_set_material", { enabled: true }).then(
          (delivered) => delivered === true,
          () => false,
        );
      } else {
        await call("window_set_material", { enabled: false }).catch(() => undefined);
      }
      if (run === latest) applyMaterialClass(on, root);
    },
  };
}

let mainWindowLook: WindowLook | null = null;

function mainLook(): WindowLook {
  mainWindowLook ??= createWindowLook({
    call: bridgeCall,
    isDesktop: insideProgram,
    supportsMaterial: async () => (await osInfo()).material === true,
    root: document.documentElement,
  });
  return mainWindowLook;
}

export function useThemeAndMaterial(
  settings: ThemeSettingsHook = SettingsStore,
  look: () => WindowLook = mainLook,
): void {
  const dark = settings((state) => state.dark);
  const language = settings((state) => state.language);
  const appearance = settings((state) => state.appearance);
  const material = settings((state) => state.material);

  // Before the first paint, so the page never shows in the other theme.
  useLayoutEffect(() => {
    applyTheme(dark ? "dark" : "light");
    document.documentElement.lang = language;
  }, [dark, language]);

  // Only a change of the setting is followed, not a new function for the same window.
  const window_ = useRef(look);
  window_.current = look;

  useEffect(() => {
    window_.current().followAppearance(appearance);
  }, [appearance]);

  useEffect(() => {
    void window_.current().followMaterial(material);
  }, [material]);
}
