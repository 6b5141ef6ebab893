// The words of the storage notice in the three interface languages. They live here until
// the shared texts table of the shell exists, and then move there.
export type NoticeLanguage = "uz" | "en" | "ru";

export interface StorageNoticeTexts {
  title: string;
  message: string;
  dismiss: string;
}

export const storageNoticeTexts: Record<NoticeLanguage, StorageNoticeTexts> = {
  uz: {
    title: "O'zgarishlar saqlanmaydi",
    message: "Qorvex ma'lumotlaringizni ocha olmadi. Bu seansdagi o'zgarishlar saqlanmaydi; dasturni qayta ishga tushirib ko'ring.",
    dismiss: "Yopish",
  },
  en: {
    title: "Changes will not be saved",
    message: "Qorvex could not open your data. Changes made in this session will not be saved; try restarting the program.",
    dismiss: "Dismiss",
  },
  ru: {
    title: "Изменения не будут сохранены",
    message: "Qorvex не удалось открыть ваши данные. Изменения в этом сеансе не будут сохранены; попробуйте перезапустить программу.",
    dismiss: "Закрыть",
  },
};

// The interface language is on the document element ("uz" unless the settings chose
// another); a regional form such as "en-GB" counts as its language.
export function noticeLanguage(code: string | null | undefined): NoticeLanguage {
  const base = (code ?? "").toLowerCase().split("-")[0];
  return base === "en" || base === "ru" ? base : "uz";
}
