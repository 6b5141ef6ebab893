// The Linux desktop's wording of texts that name Windows elsewhere (see platformWording.ts).
import type { TextRows } from "./types";

export const linuxTexts = {
  "linux.startup.title": ["Tizimga kirganda ishga tushirish", "Start at log-in", "Запускать при входе в систему"],
  "linux.startup.subtitle": ["Tizimga kirganingizda Qorvex fonda ishga tushadi.", "Qorvex starts in the background when you log in.", "Qorvex запускается в фоне при входе в систему."],
  "linux.startup.error": ["Tizimga kirganda ishga tushirishni o'zgartirib bo'lmadi.", "Starting at log-in could not be changed.", "Не удалось изменить запуск при входе в систему."],
  "linux.section.desktop": ["Ish stoli", "Desktop", "Рабочий стол"],
  "linux.notificationsOff": ["Ish stoli bildirishnomalari Qorvex uchun o'chirilgan.", "Desktop notifications are off for Qorvex.", "Уведомления рабочего стола для Qorvex выключены."],
  "linux.habits.permission": ["Ish stoli bildirishnomalari Qorvex uchun o'chirilgan. Qurilmasiz eslatmalar uchun ularni yoqing.", "Desktop notifications are turned off for Qorvex. Turn them on for reminders without the device.", "Уведомления рабочего стола для Qorvex выключены. Включите их для напоминаний без устройства."],
  "linux.habits.offline": ["Qorvex ulanmagan. Eslatmalar ish stoli bildirishnomasi orqali keladi.", "Qorvex is disconnected. Reminders arrive as desktop notifications.", "Qorvex не подключён. Напоминания придут уведомлениями рабочего стола."],
  "linux.habits.availability": ["Qorvex ulangan bo'lsa, eslatmalar qurilmada chiqadi, aks holda ish stoli bildirishnomasi sifatida keladi. Fokus va uyqu vaqtida ular kutib turadi.", "When Qorvex is connected, reminders appear on the device; otherwise they arrive as desktop notifications. During focus and sleep they wait.", "Когда Qorvex подключён, напоминания появляются на устройстве, иначе приходят уведомлениями рабочего стола. Во время фокуса и сна они ждут."],
} as const satisfies TextRows;
