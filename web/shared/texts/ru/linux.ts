// The Linux desktop's wording of texts that name Windows elsewhere (see platformWording.ts), in Russian.

import type { TextsLike } from "../languageTexts";
import type { linuxTexts as uz } from "../uz/linux";

export const linuxTexts: TextsLike<typeof uz> = {
  "linux.startup.title": "Запускать при входе в систему",
  "linux.startup.subtitle": "Qorvex запускается в фоне при входе в систему.",
  "linux.startup.error": "Не удалось изменить запуск при входе в систему.",
  "linux.section.desktop": "Рабочий стол",
  // The program asks the desktop only whether a notification service exists: nothing on Linux
  // turns notifications off for one program, so no text sends the person looking for a switch.
  "linux.notificationsMissing": "На этом рабочем столе нет службы уведомлений.",
  "linux.notificationTestFailed": "Тестовое уведомление не показано.",
  "linux.habits.permission": "На этом рабочем столе нет службы уведомлений: без устройства напоминания до вас не дойдут.",
  "linux.habits.offline": "Qorvex не подключён. Напоминания придут уведомлениями рабочего стола.",
  "linux.habits.availability": "Когда Qorvex подключён, напоминания появляются на устройстве, иначе приходят уведомлениями рабочего стола. Во время фокуса и сна они ждут.",
};
