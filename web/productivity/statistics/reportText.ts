// The wording of the statistics and the moment report in one of the three languages, with the
// number, duration and date forms they use.
import { formatDate, formatNumber, type DateOptions } from "../../shared/texts/dateFormat";
import { isLanguage, pickByLanguage, type Language } from "../../shared/texts/language";
import { FREE_FOCUS_TITLE } from "../focus/public";

export type ReportDateKey = "d MMM yyyy" | "d MMM" | "EEEE d MMMM" | "EEEE d MMM" | "EEE d MMM" | "EEE" | "HHmm" | "d MMM HHmm";

const clock: DateOptions = { hour: "2-digit", minute: "2-digit", hourCycle: "h23" };

const DATE_FORMS: Record<ReportDateKey, DateOptions> = {
  "d MMM yyyy": { day: "numeric", month: "short", year: "numeric" },
  "d MMM": { day: "numeric", month: "short" },
  "EEEE d MMMM": { weekday: "long", day: "numeric", month: "long" },
  "EEEE d MMM": { weekday: "long", day: "numeric", month: "short" },
  "EEE d MMM": { weekday: "short", day: "numeric", month: "short" },
  EEE: { weekday: "short" },
  HHmm: clock,
  "d MMM HHmm": { day: "numeric", month: "short", ...clock },
};

// What the headline and the insight read of the statistics page's day summary.
export interface ReportDaySummary {
  todaySessions: number;
  todayTasks: number;
  todayFocusSeconds: number;
  focusGoal: number;
  hasProgress: boolean;
}

export interface ReportSession {
  taskTitle: string;
  kind: string;
  completed: boolean;
}

export class ReportText {
  readonly language: Language;

  constructor(language: string) {
    this.language = isLanguage(language) ? language : "ru";
  }

  text(uz: string, en: string, ru: string): string {
    return pickByLanguage(this.language, uz, en, ru);
  }

  get title() { return this.text("Natijalar", "Results", "Результаты"); }
  get focus() { return this.text("Fokus vaqti", "Focus time", "Время фокуса"); }
  get sessions() { return this.text("Sessiyalar", "Sessions", "Сессии"); }
  get tasks() { return this.text("Vazifalar", "Tasks", "Задачи"); }
  get habits() { return this.text("Odatlar", "Habits", "Привычки"); }
  get today() { return this.text("Bugun", "Today", "Сегодня"); }
  get completed() { return this.text("Yakunlangan", "Completed", "Завершено"); }
  get noData() { return this.text("Hali qaydlar yo'q", "No records yet", "Записей пока нет"); }
  get recent() { return this.text("So'nggi sessiyalar", "Recent sessions", "Последние сессии"); }
  get reflection() { return this.text("O'ylab olish uchun bir lahza", "A moment to reflect", "Минута для размышлений"); }
  get historyNote() {
    return this.text(
      "Saqlangan tarix. Faol fokus oraliqlari kunlarga bo'linadi; aniq bo'lmagan o'tgan kunlar ko'rsatilmaydi.",
      "Recorded history. Active focus intervals are split by day; uncertain historical days remain unavailable.",
      "Сохранённая история. Активные интервалы фокуса делятся по дням; неясные прошлые дни остаются недоступными.",
    );
  }
  get habitNote() {
    return this.text(
      "Odat maqsadlari har kunning saqlangan sozlamalaridan olinadi.",
      "Habit targets use each day's recorded configuration.",
      "Цели привычек берутся из сохранённых настроек каждого дня.",
    );
  }
  get taskError() {
    return this.text(
      "Vazifa ma'lumotlarini yuklab bo'lmadi. Vazifalar bo'yicha jami mavjud emas.",
      "Task data could not be loaded. Task totals are unavailable.",
      "Не удалось загрузить данные задач. Итоги по задачам недоступны.",
    );
  }
  get exportError() {
    return this.text(
      "Hisobotni saqlab bo'lmadi. Qayta urinib ko'ring yoki boshqa joyni tanlang.",
      "The report could not be saved. Try again or choose another location.",
      "Не удалось сохранить отчёт. Попробуйте ещё раз или выберите другое место.",
    );
  }

  number(n: number): string {
    return formatNumber(n, this.language);
  }

  duration(seconds: number): string {
    const n = Number.isFinite(seconds) ? Math.floor(Math.min(1_000_000_000, Math.max(0, seconds))) : 0;
    if (n >= 1 && n <= 59) return `${n}${this.text(" son", "s", " с")}`;
    const h = this.number(Math.floor(n / 3600));
    const m = this.number(Math.floor((n % 3600) / 60));
    if (n < 3600) return `${m}${this.text(" daq", " min", " мин")}`;
    return this.text(`${h} soat ${m} daq`, `${h}h ${m}m`, `${h} ч ${m} мин`);
  }

  date(ms: number, key: string = "d MMM yyyy"): string {
    const form = DATE_FORMS[key as ReportDateKey] ?? DATE_FORMS["d MMM yyyy"];
    return formatDate(ms, this.language, form);
  }

  time(ms: number): string {
    return this.date(ms, "HHmm");
  }

  percent(x: number): string {
    return formatNumber(x, this.language, { style: "percent", maximumFractionDigits: 0 });
  }

  delta(a: number, b: number): string {
    const difference = a - b;
    if (difference === 0) return this.text("Kecha bilan teng", "Same as yesterday", "Как вчера");
    const signed = `${difference > 0 ? "+" : "\u2212"}${this.number(Math.abs(difference))}`;
    return this.text(`${signed} kechaga nisbatan`, `${signed} vs yesterday`, `${signed} ко вчерашнему дню`);
  }

  habitName(id: string): string {
    if (id === "drink_water") return this.text("Suv ichish", "Hydration", "Вода");
    if (id === "read_books") return this.text("Kitob o'qish", "Reading", "Чтение");
    if (id === "walking") return this.text("Yurish", "Walking", "Прогулка");
    return this.habits;
  }

  sessionTitle(session: Pick<ReportSession, "taskTitle">): string {
    const title = session.taskTitle.trim();
    if (title === "" || title === FREE_FOCUS_TITLE) return this.text("Erkin fokus", "Open focus", "Свободный фокус");
    return title;
  }

  kind(session: Pick<ReportSession, "kind">): string {
    if (session.kind === "shortBreak") return this.text("Qisqa tanaffus", "Short break", "Короткий перерыв");
    if (session.kind === "longBreak") return this.text("Uzun tanaffus", "Long break", "Длинный перерыв");
    return this.text("Fokus", "Focus", "Фокус");
  }

  status(session: Pick<ReportSession, "completed">): string {
    return session.completed ? this.completed : this.text("To'xtatilgan", "Interrupted", "Прервано");
  }

  headline(summary: ReportDaySummary): string {
    if (summary.todaySessions >= summary.focusGoal) {
      return this.text("Fokus maqsadingizga erishdingiz.", "Your focus goal, reached.", "Цель фокуса достигнута.");
    }
    if (summary.hasProgress) return this.text("Harakatingiz samara bermoqda.", "Your effort is adding up.", "Ваши усилия складываются.");
    return this.text("Yangi kun. O'z sur'atingizda.", "A new day. Your own pace.", "Новый день. В своём темпе.");
  }

  insight(summary: ReportDaySummary): string {
    if (summary.todayTasks > 0 && summary.todayFocusSeconds === 0) {
      return this.text(
        "Vazifalaringiz oldinga siljidi. Bitta sokin sessiya keyingi muhim vazifangiz uchun yaxshi boshlanish bo'lishi mumkin.",
        "You moved tasks forward. One quiet session can be a good start for your next important task.",
        "Вы продвинули задачи. Одна спокойная сессия может стать хорошим началом следующей важной задачи.",
      );
    }
    if (summary.hasProgress) {
      return this.text(
        "Qilgan ishlaringizni bir zum ko'zdan kechiring. Keyingi sessiya uchun bitta aniq vazifa tanlang.",
        "Take a moment to notice what you did. Choose one clear task for your next session.",
        "Найдите минуту, чтобы отметить сделанное. Выберите одну ясную задачу для следующей сессии.",
      );
    }
    return this.text(
      "Hali yakunlangan ish yo'q. Boshlash uchun kichik vazifa yoki qisqa fokus sessiyasi kifoya.",
      "No finished activity yet. A small task or a short focus session is enough to begin.",
      "Пока нет завершённых дел. Чтобы начать, достаточно небольшой задачи или короткой сессии фокуса.",
    );
  }
}
