// The moments dialog's own words in the three languages.
import { ReportText } from "../reportText";

export function dialogTexts(language: string) {
  const report = new ReportText(language);
  const t = (uz: string, en: string, ru: string) => report.text(uz, en, ru);
  return {
    report,
    subtitle: t("Natijangizni ulashing.", "Share your moment.", "Поделитесь своим результатом."),
    close: t("Yopish", "Close", "Закрыть"),
    period: t("Davr", "Period", "Период"),
    today: report.today,
    week: t("7 kun", "7 days", "7 дней"),
    moment: t("Natija", "Moment", "Результат"),
    milestoneMissing: t(
      "Yangi bosqich uchun saqlangan tarix yetarli emas.",
      "Not enough recorded evidence for a milestone yet.",
      "Для достижения пока недостаточно записанных данных.",
    ),
    noData: t("Bu natija uchun ma'lumot mavjud emas.", "No recorded data for this moment.", "Для этого результата нет записанных данных."),
    primary: t("Asosiy ko'rsatkich", "Primary metric", "Главный показатель"),
    focusTime: t("Fokus vaqti", "Focus time", "Время фокуса"),
    supporting: t("Yordamchi natijalar", "Supporting results", "Дополнительные итоги"),
    style: t("Uslub", "Style", "Стиль"),
    privacy: t("Maxfiylik", "Privacy", "Конфиденциальность"),
    showDate: t("Sanani ko'rsatish", "Show date", "Показать дату"),
    showName: t("Ismimni ko'rsatish", "Show my name", "Показать моё имя"),
    taskTitle: t("Vazifa nomi", "Task title", "Название задачи"),
    pdfDetails: t("PDF tafsilotlari", "PDF details", "Подробности PDF"),
    habitNames: t("Odat nomlarini qo'shish", "Include habit names", "Включить названия привычек"),
    refresh: t("Natijalar yangilandi · Yangilash", "Results changed · Refresh", "Результаты изменились · Обновить"),
    device: t("Qurilma", "Device", "Устройство"),
    story: "Story",
    square: t("Kvadrat", "Square", "Квадрат"),
    animation: t("Animatsiya", "Animation", "Анимация"),
    replay: t("Qayta ko'rsatish", "Replay", "Повторить"),
    hold: t("Surat uchun to'xtatish", "Hold for photo", "Кадр для фото"),
    pdf: t("PDF hisobot", "PDF report", "PDF-отчёт"),
    finish: t("Tugatish", "Finish", "Завершить"),
    show: t("Qorvexda ko'rsatish", "Show on Qorvex", "Показать на Qorvex"),
    saveImage: t("Rasmni saqlash", "Save image", "Сохранить изображение"),
    saved: t("Fayl saqlandi", "File saved", "Файл сохранён"),
    saveFailed: t(
      "Saqlab bo'lmadi. Diskdagi joy va yozish ruxsatini tekshiring.",
      "Could not save. Check free disk space and write permission.",
      "Не удалось сохранить. Проверьте свободное место и права записи.",
    ),
  };
}

export type DialogTexts = ReturnType<typeof dialogTexts>;
