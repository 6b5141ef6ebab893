// The stored preferences: one key-value document per preference, each holding a bare JSON
// value. A stored value is read through its field's rule; a value of the wrong type or outside
// the listed choices reads as the default (and stays stored as it is until the user changes
// that preference).
import type { KvDocumentClient } from "../../core/documents";
import { detectLanguage, isLanguage, type Language } from "../texts/language";

export const APPEARANCES = ["system", "light", "dark"] as const;
export type Appearance = (typeof APPEARANCES)[number];

export const SIDEBAR_MODES = ["expanded", "compact", "hidden"] as const;
export type SidebarMode = (typeof SIDEBAR_MODES)[number];

export const QUICK_NOTE_SHORTCUTS = ["Ctrl+Alt+N", "Ctrl+Shift+Space", "Alt+Shift+N", "Super+Alt+N", "off"] as const;
export type QuickNoteShortcut = (typeof QUICK_NOTE_SHORTCUTS)[number];

export const SIDEBAR_DEFAULT_WIDTH = 236;
export const SIDEBAR_MIN_WIDTH = 220;
export const SIDEBAR_MAX_WIDTH = 320;
export const SIDEBAR_COMPACT_WIDTH = 86;

export interface StoredSettings {
  appearance: Appearance;
  launchAtLogin: boolean;
  notificationsEnabled: boolean;
  restorePinnedNoteAfterFocus: boolean;
  restoreNoteAfterReconnect: boolean;
  language: Language;
  userName: string;
  sidebarMode: SidebarMode;
  sidebarWidth: number;
  material: boolean;
  quickNoteShortcut: QuickNoteShortcut;
  keepInTray: boolean;
}

export interface SettingField<T> {
  key: string;
  // Given the system's language, which is the language's default.
  fallback(systemLanguage: Language): T;
  // The stored value as the program uses it, or undefined when it is not acceptable.
  accept(stored: unknown): T | undefined;
}

// Rounded and held within the sidebar's limits; undefined for anything but a number.
export function clampSidebarWidth(width: unknown): number | undefined {
  if (typeof width !== "number" || Number.isNaN(width)) return undefined;
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, Math.round(width)));
}

function oneOf<T extends string>(choices: readonly T[]) {
  return (stored: unknown): T | undefined =>
    typeof stored === "string" && (choices as readonly string[]).includes(stored) ? (stored as T) : undefined;
}

const aBoolean = (stored: unknown): boolean | undefined => (typeof stored === "boolean" ? stored : undefined);
const aText = (stored: unknown): string | undefined => (typeof stored === "string" ? stored : undefined);

function flag(key: string, fallback: boolean): SettingField<boolean> {
  return { key, fallback: () => fallback, accept: aBoolean };
}

export const SETTING_FIELDS: { readonly [K in keyof StoredSettings]: SettingField<StoredSettings[K]> } = {
  appearance: { key: "qorvex.native.appearance", fallback: () => "system", accept: oneOf(APPEARANCES) },
  launchAtLogin: flag("qorvex.native.launchAtLogin", false),
  notificationsEnabled: flag("qorvex.native.notificationsEnabled", true),
  restorePinnedNoteAfterFocus: flag("qorvex.native.restorePinnedNoteAfterFocus", false),
  restoreNoteAfterReconnect: flag("qorvex.native.restoreNoteAfterReconnect", false),
  language: {
    key: "qorvex.native.language",
    fallback: (systemLanguage) => systemLanguage,
    accept: (stored) => (isLanguage(stored) ? stored : undefined),
  },
  userName: { key: "qorvex.native.userName", fallback: () => "", accept: aText },
  sidebarMode: { key: "qorvex.native.sidebar.mode", fallback: () => "expanded", accept: oneOf(SIDEBAR_MODES) },
  sidebarWidth: { key: "qorvex.native.sidebar.width", fallback: () => SIDEBAR_DEFAULT_WIDTH, accept: clampSidebarWidth },
  material: flag("qorvex.windows.material", true),
  quickNoteShortcut: {
    key: "qorvex.windows.quickNoteShortcut",
    fallback: () => "Ctrl+Alt+N",
    accept: oneOf(QUICK_NOTE_SHORTCUTS),
  },
  keepInTray: flag("qorvex.windows.keepInTray", false),
};

export const SETTING_NAMES = Object.keys(SETTING_FIELDS) as (keyof StoredSettings)[];

export function defaultSettings(systemLanguage: Language = detectLanguage()): StoredSettings {
  const entries = SETTING_NAMES.map((name) => [name, SETTING_FIELDS[name].fallback(systemLanguage)]);
  return Object.fromEntries(entries) as StoredSettings;
}

// The preference as stored, read through its field's rule. The check never throws: a wrong
// value is not a damaged document, so it is neither set aside as a backup nor overwritten.
export function readSetting<K extends keyof StoredSettings>(
  documents: Pick<KvDocumentClient, "load">,
  name: K,
  systemLanguage: Language,
): StoredSettings[K] {
  const field = SETTING_FIELDS[name];
  const fallback = () => field.fallback(systemLanguage);
  return documents.load(field.key, fallback, (stored) => field.accept(stored) ?? fallback());
}
