// The calendar words and date shapes of the three interface languages, written as the web
// engine's locale data writes them, so that a page shows dates without building a locale
// format: the first format the engine makes loads its locale library into the page process
// for good, which costs more memory than everything else the pages hold of their texts.
// Only the option sets below are written here; the program test that runs the real page
// holds each of them against the engine's own output.

import type { Language } from "./language";

export type DateOptions = Pick<
  Intl.DateTimeFormatOptions,
  "weekday" | "day" | "month" | "year" | "hour" | "minute" | "hourCycle"
>;

// The option sets the pages ask for; any other is left to the engine.
export const WRITTEN_DATE_FORMS: readonly DateOptions[] = [
  { weekday: "short" },
  { weekday: "long" },
  { month: "long", year: "numeric" },
  { day: "numeric", month: "short" },
  { day: "numeric", month: "long" },
  { day: "numeric", month: "short", year: "numeric" },
  { day: "numeric", month: "long", year: "numeric" },
  { weekday: "short", day: "numeric", month: "short" },
  { weekday: "long", day: "numeric", month: "short" },
  { weekday: "long", day: "numeric", month: "long" },
  { weekday: "short", day: "numeric", month: "long", year: "numeric" },
  { hour: "2-digit", minute: "2-digit", hourCycle: "h12" },
  { hour: "2-digit", minute: "2-digit", hourCycle: "h23" },
  { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit", hourCycle: "h23" },
  { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" },
];

// One key per option set, whatever the order its fields were written in.
export function dateFormKey(options: DateOptions): string {
  return Object.keys(options)
    .sort()
    .map((name) => `${name}=${String(options[name as keyof DateOptions])}`)
    .join(";");
}

const WRITTEN_KEYS = new Set(WRITTEN_DATE_FORMS.map(dateFormKey));

export function writesDateForm(options: DateOptions): boolean {
  return WRITTEN_KEYS.has(dateFormKey(options));
}

type Twelve = readonly [string, string, string, string, string, string, string, string, string, string, string, string];
// Sunday first, as `Date.getDay` counts.
type Seven = readonly [string, string, string, string, string, string, string];

interface CalendarTable {
  // A month named on its own, before a year ("октябрь 2026 г."), and after its day ("5
  // октября") where it reads otherwise there; short names only come after a day.
  months: Twelve;
  monthsOfDay?: Twelve;
  shortMonthsOfDay: Twelve;
  weekdays: Seven;
  shortWeekdays: Seven;
  // Before and after noon, on a 12-hour clock.
  dayPeriods: readonly [string, string];
  // The language's 12- or 24-hour clock, when the options name none.
  twelveHours: boolean;
  monthYear(month: string, year: string): string;
  dayMonth(day: string, month: string): string;
  dayMonthYear(day: string, month: string, year: string): string;
}

const RUSSIAN_YEAR = "\u202fг.";

const CALENDARS: Readonly<Record<Language, CalendarTable>> = {
  en: {
    months: [
      "January", "February", "March", "April", "May", "June",
      "July", "August", "September", "October", "November", "December",
    ],
    shortMonthsOfDay: ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"],
    weekdays: ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"],
    shortWeekdays: ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"],
    dayPeriods: ["AM", "PM"],
    twelveHours: true,
    monthYear: (month, year) => `${month} ${year}`,
    dayMonth: (day, month) => `${month} ${day}`,
    dayMonthYear: (day, month, year) => `${month} ${day}, ${year}`,
  },
  ru: {
    months: [
      "январь", "февраль", "март", "апрель", "май", "июнь",
      "июль", "август", "сентябрь", "октябрь", "ноябрь", "декабрь",
    ],
    monthsOfDay: [
      "января", "февраля", "марта", "апреля", "мая", "июня",
      "июля", "августа", "сентября", "октября", "ноября", "декабря",
    ],
    shortMonthsOfDay: ["янв.", "февр.", "мар.", "апр.", "мая", "июн.", "июл.", "авг.", "сент.", "окт.", "нояб.", "дек."],
    weekdays: ["воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"],
    shortWeekdays: ["вс", "пн", "вт", "ср", "чт", "пт", "сб"],
    dayPeriods: ["AM", "PM"],
    twelveHours: false,
    monthYear: (month, year) => `${month} ${year}${RUSSIAN_YEAR}`,
    dayMonth: (day, month) => `${day} ${month}`,
    dayMonthYear: (day, month, year) => `${day} ${month} ${year}${RUSSIAN_YEAR}`,
  },
  uz: {
    months: [
      "yanvar", "fevral", "mart", "aprel", "may", "iyun",
      "iyul", "avgust", "sentabr", "oktabr", "noyabr", "dekabr",
    ],
    shortMonthsOfDay: ["yan", "fev", "mar", "apr", "may", "iyn", "iyl", "avg", "sen", "okt", "noy", "dek"],
    weekdays: ["yakshanba", "dushanba", "seshanba", "chorshanba", "payshanba", "juma", "shanba"],
    shortWeekdays: ["Yak", "Dush", "Sesh", "Chor", "Pay", "Jum", "Shan"],
    dayPeriods: ["TO", "TK"],
    twelveHours: false,
    monthYear: (month, year) => `${month}, ${year}`,
    dayMonth: (day, month) => `${day}-${month}`,
    dayMonthYear: (day, month, year) => `${day}-${month}, ${year}`,
  },
};

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

function clock(table: CalendarTable, date: Date, options: DateOptions): string {
  const hours = date.getHours();
  const minutes = twoDigits(date.getMinutes());
  const twelve = options.hourCycle ? options.hourCycle === "h12" : table.twelveHours;
  if (!twelve) return `${twoDigits(hours)}:${minutes}`;
  return `${twoDigits(hours % 12 || 12)}:${minutes}\u202f${table.dayPeriods[hours < 12 ? 0 : 1]}`;
}

function calendarDate(table: CalendarTable, date: Date, options: DateOptions): string {
  const month = date.getMonth();
  const year = String(date.getFullYear());
  if (!options.day) return options.month ? table.monthYear(table.months[month], year) : "";
  const day = String(date.getDate());
  const name = (options.month === "long" ? (table.monthsOfDay ?? table.months) : table.shortMonthsOfDay)[month];
  return options.year ? table.dayMonthYear(day, name, year) : table.dayMonth(day, name);
}

// The text of one of the option sets above in local time; undefined for an instant the table
// does not write (not a date, or before the year 1), which the engine then writes.
export function writeDate(language: Language, time: number, options: DateOptions): string | undefined {
  const date = new Date(time);
  if (Number.isNaN(date.getTime()) || date.getFullYear() < 1) return undefined;
  const table = CALENDARS[language];
  const parts: string[] = [];
  if (options.weekday) parts.push((options.weekday === "long" ? table.weekdays : table.shortWeekdays)[date.getDay()]);
  const calendar = calendarDate(table, date, options);
  if (calendar) parts.push(calendar);
  if (options.hour) parts.push(clock(table, date, options));
  return parts.join(", ");
}
