// Sample words in the three languages, to see how long texts sit in the
// controls. They stand in for the texts table, which the kit never reads.
export type DemoLanguage = "uz" | "en" | "ru";

const WORDS = {
  newTask: { uz: "Yangi vazifa", en: "New task", ru: "Новая задача" },
  save: { uz: "Saqlash", en: "Save", ru: "Сохранить" },
  send: { uz: "Qurilmaga yuborish", en: "Send to device", ru: "Отправить на устройство" },
  cancel: { uz: "Bekor qilish", en: "Cancel", ru: "Отмена" },
  delete: { uz: "Oʻchirish", en: "Delete", ru: "Удалить" },
  close: { uz: "Yopish", en: "Close", ru: "Закрыть" },
  clear: { uz: "Tozalash", en: "Clear", ru: "Очистить" },
  search: { uz: "Qidirish…", en: "Search…", ru: "Поиск…" },
  deletePrompt: { uz: "Bu qayd oʻchirilsinmi?", en: "Delete this note?", ru: "Удалить эту заметку?" },
  deleteDetail: {
    uz: "“Ertalabki reja” qaydi butunlay oʻchiriladi.",
    en: "The note “Morning plan” will be removed for good.",
    ru: "Заметка «Утренний план» будет удалена навсегда.",
  },
  sound: { uz: "Tugash ovozi", en: "Completion sound", ru: "Звук завершения" },
  goal: { uz: "Kunlik maqsad", en: "Daily goal", ru: "Дневная цель" },
  language: { uz: "Til", en: "Language", ru: "Язык" },
  saved: { uz: "Sozlamalar saqlandi.", en: "Settings saved.", ru: "Настройки сохранены." },
  offline: { uz: "Qurilma ulanmagan.", en: "The device is not connected.", ru: "Устройство не подключено." },
  failed: { uz: "Yuborib boʻlmadi. Qayta urinib koʻring.", en: "Could not send. Try again.", ru: "Не удалось отправить. Попробуйте ещё раз." },
  update: { uz: "Yangi proshivka mavjud.", en: "A new firmware is available.", ru: "Доступна новая прошивка." },
  advanced: { uz: "Qoʻshimcha sozlamalar", en: "Advanced settings", ru: "Дополнительные настройки" },
  emptyTitle: { uz: "Hozircha vazifa yoʻq", en: "No tasks yet", ru: "Пока нет задач" },
  emptyDetail: {
    uz: "Bugungi ishlaringizni qoʻshing va diqqatni jamlang.",
    en: "Add what you want to get done today and stay focused.",
    ru: "Добавьте дела на сегодня и сосредоточьтесь.",
  },
  today: { uz: "Bugun", en: "Today", ru: "Сегодня" },
  tasks: { uz: "Vazifalar", en: "Tasks", ru: "Задачи" },
  calendar: { uz: "Taqvim", en: "Calendar", ru: "Календарь" },
  focus: { uz: "Diqqat", en: "Focus", ru: "Фокус" },
  habits: { uz: "Odatlar", en: "Habits", ru: "Привычки" },
  notes: { uz: "Qaydlar", en: "Notes", ru: "Заметки" },
  statistics: { uz: "Statistika", en: "Statistics", ru: "Статистика" },
  settings: { uz: "Sozlamalar", en: "Settings", ru: "Настройки" },
  support: { uz: "Yordam", en: "Support", ru: "Поддержка" },
  remaining: { uz: "3 ta qoldi", en: "3 remaining", ru: "Осталось 3" },
  device: { uz: "Qurilma", en: "Device", ru: "Устройство" },
  connected: { uz: "Ulangan", en: "Connected", ru: "Подключено" },
  daily: { uz: "KUNDALIK", en: "DAILY", ru: "ЕЖЕДНЕВНО" },
  rhythm: { uz: "MAROM", en: "RHYTHM", ru: "РИТМ" },
  quickTitle: { uz: "Tezkor qayd", en: "Quick note", ru: "Быстрая заметка" },
  quickPlaceholder: { uz: "Qurilmada nima koʻrinsin?", en: "What should the device show?", ru: "Что показать на устройстве?" },
  ready: { uz: "Qurilmaga yuborishga tayyor.", en: "Ready to send to the device.", ru: "Готово к отправке на устройство." },
  edit: { uz: "Tahrirlash", en: "Edit", ru: "Изменить" },
  duplicate: { uz: "Nusxa olish", en: "Duplicate", ru: "Дублировать" },
  favorite: { uz: "Sevimlilarga", en: "Add to favourites", ru: "В избранное" },
  pageSubtitle: { uz: "Shanba, 14-dekabr", en: "Saturday, 14 December", ru: "Суббота, 14 декабря" },
} satisfies Record<string, Record<DemoLanguage, string>>;

export type DemoWord = keyof typeof WORDS;

export function word(key: DemoWord, language: DemoLanguage): string {
  return WORDS[key][language];
}
