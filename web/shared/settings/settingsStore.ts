// The user's preferences in the main window, and the text lookup in the chosen language.
// Each preference is its own document; every change is saved at once through the document
// client, and reading never writes anything back.
import { useCallback } from "react";
import { documents as mainDocuments, type KvDocumentClient } from "../../core/documents";
import { createStore, type Store } from "../kit/store";
import { detectLanguage, isLanguage, type Language } from "../texts/language";
import { languageSwitch, TEXT_LOADING, translate as translateText, type TextLoading } from "../texts/textTable";
import { type TextArgument } from "../texts/format";
import { isDark, systemColorScheme, type ColorSchemeSource } from "./colorScheme";
import {
  SETTING_FIELDS,
  SETTING_NAMES,
  readSetting,
  clampSidebarWidth,
  defaultSettings,
  type Appearance,
  type QuickNoteShortcut,
  type SidebarMode,
  type StoredSettings,
} from "./fields";

export interface SettingsState extends StoredSettings {
  // Memory only: the last change of launch at log-on did not take effect.
  launchAtLoginError: boolean;
  // Memory only: the chosen quick-note shortcut could not be registered.
  shortcutBusy: boolean;
  // The theme in use: "dark", or "system" while the system prefers dark.
  dark: boolean;
}

export type Translate = (key: string, ...args: TextArgument[]) => string;

export interface SettingsActions {
  // Reads every preference and starts following the system's dark preference. Resolves once
  // the texts of the language read are loaded, so the window can draw in it.
  init(): Promise<void>;
  setAppearance(appearance: Appearance): void;
  // Takes effect, and is saved, once the language's texts are loaded, so nothing is drawn in
  // a language that is not there; a later switch wins over one still loading. Rejects, and
  // leaves the language as it was, if the texts cannot be loaded.
  setLanguage(language: Language): Promise<void>;
  setUserName(name: string): void;
  setNotifications(enabled: boolean): void;
  setRestoreAfterFocus(enabled: boolean): void;
  setRestoreAfterReconnect(enabled: boolean): void;
  setLaunchAtLogin(enabled: boolean, failed?: boolean): void;
  setSidebarMode(mode: SidebarMode): void;
  setSidebarWidth(width: number): void;
  setMaterial(enabled: boolean): void;
  setQuickNoteShortcut(shortcut: QuickNoteShortcut, busy?: boolean): void;
  setShortcutBusy(busy: boolean): void;
  setKeepInTray(enabled: boolean): void;
  // A text in the language chosen at the moment of the call; for code outside components.
  translate: Translate;
  // For components: renders again when the language changes.
  useTranslate(): Translate;
}

export type SettingsStoreApi = Store<SettingsState> & SettingsActions;

export interface SettingsEnvironment {
  documents: Pick<KvDocumentClient, "load" | "save">;
  colorScheme: ColorSchemeSource;
  systemLanguage(): Language;
  // The texts' loader; the program's own unless a test hands in another.
  texts?: TextLoading;
}

export function createSettingsStore(env: SettingsEnvironment): SettingsStoreApi {
  const store = createStore<SettingsState>(() => ({
    ...defaultSettings(env.systemLanguage()),
    launchAtLoginError: false,
    shortcutBusy: false,
    dark: env.colorScheme.prefersDark(),
  }));
  let stopWatching: (() => void) | null = null;
  const texts = env.texts ?? TEXT_LOADING;

  function change<K extends keyof StoredSettings>(name: K, value: StoredSettings[K], extra: Partial<SettingsState> = {}) {
    store.setState({ ...extra, [name]: value } as Partial<SettingsState>);
    env.documents.save(SETTING_FIELDS[name].key, value);
  }

  const switchLanguage = languageSwitch((language) => {
    if (language !== store.getState().language) change("language", language);
  }, texts);

  function init(): Promise<void> {
    const systemLanguage = env.systemLanguage();
    const stored = Object.fromEntries(
      SETTING_NAMES.map((name) => [name, readSetting(env.documents, name, systemLanguage)]),
    ) as unknown as StoredSettings;
    store.setState({ ...stored, dark: isDark(stored.appearance, env.colorScheme.prefersDark()) });
    stopWatching ??= env.colorScheme.watch((prefersDark) => {
      store.setState({ dark: isDark(store.getState().appearance, prefersDark) });
    });
    return texts.load(stored.language);
  }

  const translate: Translate = (key, ...args) => translateText(store.getState().language, key, ...args);

  function useTranslate(): Translate {
    const language = store((state) => state.language);
    return useCallback<Translate>((key, ...args) => translateText(language, key, ...args), [language]);
  }

  const actions: SettingsActions = {
    init,
    setAppearance(appearance) {
      if (appearance === store.getState().appearance) return;
      change("appearance", appearance, { dark: isDark(appearance, env.colorScheme.prefersDark()) });
    },
    setLanguage: (language) => (isLanguage(language) ? switchLanguage(language) : Promise.resolve()),
    setUserName: (name) => change("userName", name),
    setNotifications: (enabled) => change("notificationsEnabled", enabled),
    setRestoreAfterFocus: (enabled) => change("restorePinnedNoteAfterFocus", enabled),
    setRestoreAfterReconnect: (enabled) => change("restoreNoteAfterReconnect", enabled),
    setLaunchAtLogin: (enabled, failed = false) => change("launchAtLogin", enabled, { launchAtLoginError: failed }),
    setSidebarMode: (mode) => change("sidebarMode", mode),
    setSidebarWidth(width) {
      const clamped = clampSidebarWidth(width);
      // A width that is not a number (NaN from a failed measurement) would be stored as null.
      if (clamped !== undefined) change("sidebarWidth", clamped);
    },
    setMaterial: (enabled) => change("material", enabled),
    setQuickNoteShortcut: (shortcut, busy = false) => change("quickNoteShortcut", shortcut, { shortcutBusy: busy }),
    setShortcutBusy: (busy) => store.setState({ shortcutBusy: busy }),
    setKeepInTray: (enabled) => change("keepInTray", enabled),
    translate,
    useTranslate,
  };
  return Object.assign(store, actions);
}

// The main window's settings.
export const SettingsStore: SettingsStoreApi = createSettingsStore({
  documents: mainDocuments,
  colorScheme: systemColorScheme,
  systemLanguage: () => detectLanguage(),
});

export const translate: Translate = SettingsStore.translate;
export const useTranslate: () => Translate = SettingsStore.useTranslate;
