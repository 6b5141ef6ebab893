// The five built-in notes, rebuilt in the current language whenever they are asked for; they
// are never stored in the list, so each keeps its fixed id on the device.
import type { Language } from "../../shared/texts/language";
import type { Note, NoteFontSize } from "../../shared/notes/note";

type Words = readonly [title: string, body: string];

interface TemplateRow {
  templateId: string;
  backgroundHex: string;
  textHex: string;
  fontSize: NoteFontSize;
  words: Readonly<Record<Language, Words>>;
}

const rows: readonly TemplateRow[] = [
  {
    templateId: "busy",
    backgroundHex: "#D92D20",
    textHex: "#FFFFFF",
    fontSize: "extraLarge",
    words: { uz: ["BAND", "BAND"], en: ["BUSY", "BUSY"], ru: ["ЗАНЯТ", "ЗАНЯТ"] },
  },
  {
    templateId: "meeting",
    backgroundHex: "#1E2A5A",
    textHex: "#FFFFFF",
    fontSize: "large",
    words: {
      uz: ["Majlisda", "MAJLISDA\nBezovta qilmang"],
      en: ["In a meeting", "IN A MEETING\nPlease do not disturb"],
      ru: ["На встрече", "НА ВСТРЕЧЕ\nНе беспокоить"],
    },
  },
  {
    templateId: "focus",
    backgroundHex: "#2B2417",
    textHex: "#F0C36A",
    fontSize: "large",
    words: {
      uz: ["Fokusdaman", "FOKUSDAMAN\nKeyinroq javob beraman"],
      en: ["Focusing", "FOCUSING\nI will reply later"],
      ru: ["В фокусе", "В ФОКУСЕ\nОтвечу позже"],
    },
  },
  {
    templateId: "break",
    backgroundHex: "#123B2A",
    textHex: "#D9FBE8",
    fontSize: "large",
    words: {
      uz: ["Tanaffus", "TANAFFUS\n5 daqiqadan keyin qaytaman"],
      en: ["Break", "ON A BREAK\nBack in 5 minutes"],
      ru: ["Перерыв", "ПЕРЕРЫВ\nВернусь через 5 минут"],
    },
  },
  {
    templateId: "reply_later",
    backgroundHex: "#252033",
    textHex: "#EFEAFE",
    fontSize: "large",
    words: {
      uz: ["Keyin javob", "KEYIN JAVOB BERAMAN\nIsh tugagach yozaman"],
      en: ["Reply later", "WILL REPLY LATER\nWriting after work"],
      ru: ["Отвечу позже", "ОТВЕЧУ ПОЗЖЕ\nНапишу после работы"],
    },
  },
];

export function noteTemplates(language: Language): Note[] {
  return rows.map((row, index) => {
    const [title, body] = row.words[language] ?? row.words.uz;
    return {
      id: `00000000-0000-5000-8000-00000000000${index + 1}`,
      title,
      body,
      backgroundHex: row.backgroundHex,
      textHex: row.textHex,
      fontSize: row.fontSize,
      alignment: "center",
      isFavorite: false,
      isPinnedToDevice: false,
      lastShownAt: null,
      createdAt: 0,
      updatedAt: 0,
      templateId: row.templateId,
    };
  });
}
