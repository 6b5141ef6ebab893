// The Linux desktop's wording of texts that name Windows elsewhere (see platformWording.ts), in English.

import type { TextsLike } from "../languageTexts";
import type { linuxTexts as uz } from "../uz/linux";

export const linuxTexts: TextsLike<typeof uz> = {
  "linux.startup.title": "Start at log-in",
  "linux.startup.subtitle": "Qorvex starts in the background when you log in.",
  "linux.startup.error": "Starting at log-in could not be changed.",
  "linux.section.desktop": "Desktop",
  // The program asks the desktop only whether a notification service exists: nothing on Linux
  // turns notifications off for one program, so no text sends the person looking for a switch.
  "linux.notificationsMissing": "This desktop has no notification service.",
  "linux.notificationTestFailed": "The test notification was not shown.",
  "linux.habits.permission": "This desktop has no notification service: without the device, reminders cannot reach you.",
  "linux.habits.offline": "Qorvex is disconnected. Reminders arrive as desktop notifications.",
  "linux.habits.availability": "When Qorvex is connected, reminders appear on the device; otherwise they arrive as desktop notifications. During focus and sleep they wait.",
};
