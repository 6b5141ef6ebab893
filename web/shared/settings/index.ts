// The user's preferences and the text lookup in the chosen language.
export {
  SettingsStore,
  createSettingsStore,
  translate,
  useTranslate,
  type SettingsActions,
  type SettingsEnvironment,
  type SettingsState,
  type SettingsStoreApi,
  type Translate,
} from "./settingsStore";
export {
  APPEARANCES,
  QUICK_NOTE_SHORTCUTS,
  SETTING_FIELDS,
  SIDEBAR_COMPACT_WIDTH,
  SIDEBAR_DEFAULT_WIDTH,
  SIDEBAR_MAX_WIDTH,
  SIDEBAR_MIN_WIDTH,
  SIDEBAR_MODES,
  clampSidebarWidth,
  type Appearance,
  type QuickNoteShortcut,
  type SidebarMode,
  type StoredSettings,
} from "./fields";
export { systemColorScheme, type ColorSchemeSource } from "./colorScheme";
