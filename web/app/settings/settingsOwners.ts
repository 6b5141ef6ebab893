// What the settings page calls on the owners of its values that are reached through the app
// rather than a store action: the system's notification permission, the test toast, the
// folder of the program's data, and the onboarding and device screens. An owner that is not
// part of the program yet leaves its entry at the stand-in below, so its row does what is
// true without it (the language is set in the settings only, the unpair and restart rows
// are disabled).
import type { ComponentType } from "react";
import { call, isDesktop } from "../../core/bridge";
import { DeviceDetailsDialog } from "../../device/hub/DeviceDetailsDialog";
import DeviceHub from "../../device/hub/DeviceHub";
import { Notifier } from "../../shared/notifier/notifier";
import { SettingsStore } from "../../shared/settings/settingsStore";
import type { Language } from "../../shared/texts/language";
import type { QuickNoteShortcut } from "../../shared/settings/fields";

export interface SettingsOwners {
  // Also records the language in the onboarding document once onboarding exists.
  updateLanguage(language: Language): void;
  // Registers the system-wide shortcut once the quick-note window's shortcut exists.
  chooseShortcut(shortcut: QuickNoteShortcut): void;
  // Whether the system lets the program show notifications; null when unknown.
  notificationsAllowed(): Promise<boolean | null>;
  testNotification(): Promise<boolean>;
  // The folder of the program's data as the shell reports it; null when it does not.
  dataFolder(): Promise<string | null>;
  unpairDevice: (() => Promise<void>) | null;
  restartSetup: (() => void) | null;
  deviceHub: ComponentType | null;
  deviceDetails: ComponentType<{ onClose(): void }> | null;
}

export const SettingsOwners: SettingsOwners = {
  updateLanguage: (language) => SettingsStore.setLanguage(language),
  chooseShortcut: (shortcut) => SettingsStore.setQuickNoteShortcut(shortcut),
  async notificationsAllowed() {
    if (!isDesktop) return null;
    try {
      return (await call("notifications_allowed")) === true;
    } catch {
      return null;
    }
  },
  testNotification: () => Notifier.test(),
  async dataFolder() {
    if (!isDesktop) return null;
    try {
      const folder = await call("path:resolve_directory", { directory: "AppData" });
      return typeof folder === "string" && folder !== "" ? folder : null;
    } catch {
      return null;
    }
  },
  unpairDevice: null,
  restartSetup: null,
  deviceHub: DeviceHub,
  deviceDetails: DeviceDetailsDialog,
};
