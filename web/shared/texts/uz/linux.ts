// The Linux desktop's wording of texts that name Windows elsewhere (see platformWording.ts), in Uzbek.

import type { AreaTexts } from "../languageTexts";

export const linuxTexts = {
  "linux.startup.title": "Tizimga kirganda ishga tushirish",
  "linux.startup.subtitle": "Tizimga kirganingizda Qorvex fonda ishga tushadi.",
  "linux.startup.error": "Tizimga kirganda ishga tushirishni o'zgartirib bo'lmadi.",
  "linux.section.desktop": "Ish stoli",
  // The program asks the desktop only whether a notification service exists: nothing on Linux
  // turns notifications off for one program, so no text sends the person looking for a switch.
  "linux.notificationsMissing": "Bu ish stolida bildirishnomalar xizmati yo'q.",
  "linux.notificationTestFailed": "Sinov bildirishnomasi ko'rsatilmadi.",
  "linux.habits.permission": "Bu ish stolida bildirishnomalar xizmati yo'q: qurilmasiz eslatmalar sizga yetib bormaydi.",
  "linux.habits.offline": "Qorvex ulanmagan. Eslatmalar ish stoli bildirishnomasi orqali keladi.",
  "linux.habits.availability": "Qorvex ulangan bo'lsa, eslatmalar qurilmada chiqadi, aks holda ish stoli bildirishnomasi sifatida keladi. Fokus va uyqu vaqtida ular kutib turadi.",
} as const satisfies AreaTexts;
