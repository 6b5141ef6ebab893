// The system's page of notification settings, offered where reminders need notifications.
// Windows always has it. On Linux the program opens the desktop's own settings tool for it
// and says whether this desktop has one it knows; without one the page offers no button
// that would lead nowhere.
import { openExternal, systemSettingsPages } from "../../core/bridge";
import { isLinuxDesktop } from "../styles/platform";

const ADDRESS = "ms-settings:notifications";

export const NotificationSettings = {
  // The settings pages the program can open; tests put a stand-in here.
  pages: systemSettingsPages,
  available(linux: boolean = isLinuxDesktop()): boolean {
    return !linux || (NotificationSettings.pages()?.includes("notifications") ?? false);
  },
  open(): void {
    void openExternal(ADDRESS).catch(() => undefined);
  },
};
