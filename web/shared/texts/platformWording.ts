// Texts that name Windows read, on a Linux desktop and only there, as a Linux person expects:
// starting at log-in rather than with Windows, the desktop's notifications rather than
// Windows'. Elsewhere every key stays as it is.
import { isLinuxDesktop } from "../styles/platform";

const LINUX_WORDING: Readonly<Record<string, string>> = {
  "settings.startup.title": "linux.startup.title",
  "settings.startup.subtitle": "linux.startup.subtitle",
  "settings.startup.error": "linux.startup.error",
  "win.notificationsOff": "linux.notificationsMissing",
  "habits.permission": "linux.habits.permission",
  "habits.offline": "linux.habits.offline",
  "habits.availability": "linux.habits.availability",
};

// The key whose text is shown for `key` on this desktop.
export function desktopWording(key: string, linux: boolean = isLinuxDesktop()): string {
  return (linux ? LINUX_WORDING[key] : undefined) ?? key;
}

// The settings' section of desktop preferences (the quick-note shortcut, the tray): a fixed
// "Windows" there, the desktop's own word here.
export function desktopSectionTitle(translate: (key: string) => string, linux: boolean = isLinuxDesktop()): string {
  return linux ? translate("linux.section.desktop") : "Windows";
}

// The line after a test notification that did not show: Windows names the switch that blocked
// it, a Linux desktop only says that it did not show (the line above names a missing service).
export function failedTestWording(linux: boolean = isLinuxDesktop()): string {
  return linux ? "linux.notificationTestFailed" : "win.notificationsOff";
}

// The name of the key that Windows calls the Windows key, as this desktop's people call it.
export function superKeyName(linux: boolean = isLinuxDesktop()): string {
  return linux ? "Super" : "Win";
}
