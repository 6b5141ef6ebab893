// The Linux desktop's wording of texts that name Windows elsewhere (see platformWording.ts).
import type { TextRows } from "./types";

export const linuxTexts = {
  "linux.startup.title": ["Tizimga kirganda ishga tushirish", "Start at log-in", "Запускать при входе в систему"],
  "linux.startup.subtitle": ["Tizimga kirganingizda Qorvex fonda ishga tushadi.", "Qorvex starts in the background when you log in.", "Qorvex запускается в фоне при входе в систему."],
  "linux.startup.error": ["Tizimga kirganda ishga tushirishni o'zgartirib bo'lmadi.", "Starting at log-in could not be changed.", "Не удалось изменить запуск при входе в систему."],
  "linux.section.desktop": ["Ish stoli", "Desktop", "Рабочий стол"],
  // The program asks the desktop only whether a notification service exists: nothing on Linux
  // turns notifications off for one program, so no text sends the person looking for a switch.
  "linux.notificationsMissing": ["Bu ish stolida bildirishnomalar xizmati yo'q.", "This desktop has no notification service.", "На этом рабочем столе нет службы уведомлений."],
  "linux.notificationTestFailed": ["Sinov bildirishnomasi ko'rsatilmadi.", "The test notification was not shown.", "Тестовое уведомление не показано."],
  "linux.habits.permission": ["Bu ish stolida bildirishnomalar xizmati yo'q: qurilmasiz eslatmalar sizga yetib bormaydi.", "This desktop has no notification service: without the device, reminders cannot reach you.", "На этом рабочем столе нет службы уведомлений: без устройства напоминания до вас не дойдут."],
  "linux.habits.offline": ["Qorvex ulanmagan. Eslatmalar ish stoli bildirishnomasi orqali keladi.", "Qorvex is disconnected. Reminders arrive as desktop notifications.", "Qorvex не подключён. Напоминания придут уведомлениями рабочего стола."],
  "linux.habits.availability": ["Qorvex ulangan bo'lsa, eslatmalar qurilmada chiqadi, aks holda ish stoli bildirishnomasi sifatida keladi. Fokus va uyqu vaqtida ular kutib turadi.", "When Qorvex is connected, reminders appear on the device; otherwise they arrive as desktop notifications. During focus and sleep they wait.", "Когда Qorvex подключён, напоминания появляются на устройстве, иначе приходят уведомлениями рабочего стола. Во время фокуса и сна они ждут."],
} as const satisfies TextRows;
