// What a moment card says: a statistics snapshot and the user's choices (template, metrics,
// theme, privacy) turned into the texts and numbers that the artwork, the exports and the
// device show.
import { consistentFocusSeconds } from "../focus/public";
import { MILESTONES } from "../journal/public";
import { ReportText } from "./reportText";
import { metricOf, type Fraction, type MetricKey, type StatisticsSnapshot } from "./statisticsSnapshot";

export type MomentTemplate = 1 | 2 | 3 | 4 | 5;
export const MOMENT_TEMPLATES: readonly MomentTemplate[] = [1, 2, 3, 4, 5];
export type MomentThemeId = 0 | 1 | 2 | 3;
export const NO_VALUE = "\u2014";

export interface MomentTheme {
  id: MomentThemeId;
  name: string;
  background: string;
  surface: string;
  primary: string;
  secondary: string;
  accent: string;
  soft: string;
}

export const MOMENT_THEMES: readonly MomentTheme[] = [
  { id: 0, name: "Pulse", background: "030806", surface: "063B2A", primary: "F8FFF9", secondary: "D9E5DE", accent: "00D995", soft: "CBEA25" },
  { id: 1, name: "Liquid", background: "021018", surface: "06364D", primary: "F4FCFF", secondary: "D9EAF2", accent: "009DEE", soft: "6DDBFF" },
  { id: 2, name: "Sprint", background: "100603", surface: "6C230F", primary: "FFF8F0", secondary: "EADDD1", accent: "FF641F", soft: "FFA51F" },
  { id: 3, name: "Spark", background: "090B02", surface: "424900", primary: "FFFFF2", secondary: "E3E6CF", accent: "E3F500", soft: "CAD533" },
];

export interface PrivacyOptions {
  showDate: boolean;
  showName: boolean;
  showTaskTitle: boolean;
  showDetails: boolean;
}

export const DEFAULT_PRIVACY: PrivacyOptions = { showDate: true, showName: false, showTaskTitle: false, showDetails: false };

export interface MetricPart {
  number: string;
  unit: string;
}

export interface SupportingItem {
  value: string;
  label: string;
}

export interface MomentProjection {
  snapshotId: string;
  momentId: string;
  template: MomentTemplate;
  theme: number;
  reducedMotion: boolean;
  title: string;
  value: string;
  unit: string;
  supporting: string[];
  period: string;
  notice: string;
  personalText: string;
  reportRows: Array<[string, string]>;
  chart: Array<[string, number | null]>;
  details: string[];
  historyNotice: string;
  language: StatisticsSnapshot["locale"];
  metricParts: MetricPart[];
  supportingItems: SupportingItem[];
  zeroMessage: string;
  primaryKey: MetricKey;
  goal: Fraction | null;
  focusMinutes: number;
}

export interface MomentInput {
  momentId: string;
  snapshot: StatisticsSnapshot;
  template: MomentTemplate;
  primaryMetricKey: MetricKey;
  supportingMetricKeys: readonly MetricKey[];
  themeId: number;
  privacyOptions: PrivacyOptions;
  reducedMotion: boolean;
  name: string;
}

const MAX_FOCUS_PART_SECONDS = 359_999_999;
const MAX_FOCUS_MINUTES = 4_294_967_295;

export function templateTitle(template: MomentTemplate, report: ReportText): string {
  switch (template) {
    case 1: return report.text("Bugungi natija", "Daily win", "Итоги дня");
    case 2: return report.text("Fokus yakunlandi", "Focus complete", "Фокус завершён");
    case 3: return report.text("Bugungi odatlar", "Habits today", "Привычки сегодня");
    case 4: return report.text("Haftalik natija", "Weekly recap", "Итоги недели");
    default: return report.text("Yangi bosqich", "Milestone", "Достижение");
  }
}

function isWeek(snapshot: StatisticsSnapshot): boolean {
  return snapshot.dailyBuckets.length > 1;
}

export function templateAvailable(template: MomentTemplate, snapshot: StatisticsSnapshot): boolean {
  const someValue = snapshot.metricValues.some((metric) => metric.value !== null);
  switch (template) {
    case 1: return !isWeek(snapshot) && someValue;
    case 2: return snapshot.latestFocus !== null;
    case 3: return !isWeek(snapshot) && metricOf(snapshot.metricValues, "habits") !== null;
    case 4: return isWeek(snapshot) && someValue;
    default: return Object.keys(snapshot.milestoneEvidence).length > 0;
  }
}

export function themeAllowed(projection: Pick<MomentProjection, "primaryKey" | "goal" | "template" | "value">, themeId: number): boolean {
  const hasValue = projection.value !== NO_VALUE;
  switch (themeId) {
    case 0: return true;
    case 1: return projection.primaryKey === "habits" && projection.goal !== null && projection.template !== 5 && hasValue;
    case 2: return projection.primaryKey === "focusSeconds" && projection.template !== 5 && hasValue;
    case 3: return projection.template === 5 && hasValue;
    default: return false;
  }
}

export function effectiveTheme(projection: MomentProjection): MomentThemeId {
  return themeAllowed(projection, projection.theme) ? (projection.theme as MomentThemeId) : 0;
}

function minuteUnit(report: ReportText): string {
  return report.text("daqiqa", "min", "мин");
}

export function focusParts(seconds: number, language: string): MetricPart[] {
  const report = new ReportText(language);
  const n = Number.isFinite(seconds) ? Math.floor(Math.min(MAX_FOCUS_PART_SECONDS, Math.max(0, seconds))) : 0;
  if (n >= 1 && n <= 59) return [{ number: "<1", unit: minuteUnit(report) }];
  if (n < 3600) return [{ number: String(Math.floor(n / 60)), unit: minuteUnit(report) }];
  const hours = Math.floor(n / 3600);
  const minutes = Math.floor((n % 3600) / 60);
  const parts = [{ number: String(hours), unit: report.text("soat", hours === 1 ? "hour" : "hours", "ч") }];
  if (minutes > 0) parts.push({ number: String(minutes), unit: minuteUnit(report) });
  return parts;
}

export function focusText(seconds: number, language: string): string {
  const n = Number.isFinite(seconds) ? Math.floor(seconds) : 0;
  if (n >= 1 && n <= 59) return new ReportText(language).text("1 daqiqadan kam", "Less than 1 minute", "Меньше 1 минуты");
  return focusParts(seconds, language)
    .map((part) => `${part.number} ${part.unit}`)
    .join(" ");
}

export function metricLabel(key: MetricKey, report: ReportText): string {
  if (key === "focusSeconds") return report.text("Fokus vaqti", "Focus time", "Время фокуса");
  if (key === "tasks") return report.text("Vazifalar bajarildi", "Tasks completed", "Задачи выполнены");
  if (key === "habits") return report.text("Odat maqsadlari", "Habit targets", "Цели привычек");
  return report.text("Fokus sessiyalari", "Focus sessions", "Сессии фокуса");
}

function metricValueText(key: MetricKey, snapshot: StatisticsSnapshot): string {
  const value = metricOf(snapshot.metricValues, key);
  if (value === null) return NO_VALUE;
  if (key === "focusSeconds") return focusText(value, snapshot.locale);
  const targets = metricOf(snapshot.metricValues, "habitTargets");
  if (key === "habits" && targets !== null && targets > 0) return `${Math.trunc(value)}/${Math.trunc(targets)}`;
  return String(Math.trunc(value));
}

// A supporting focus value of hours and minutes reads as a clock: "1:05".
function supportingValueText(key: MetricKey, snapshot: StatisticsSnapshot): string {
  const value = metricOf(snapshot.metricValues, key);
  if (key === "focusSeconds" && value !== null) {
    const parts = focusParts(value, snapshot.locale);
    if (parts.length === 2) return `${parts[0].number}:${parts[1].number.padStart(2, "0")}`;
  }
  return metricValueText(key, snapshot);
}

function nonNegativeInteger(value: number | null): value is number {
  return value !== null && Number.isInteger(value) && value >= 0;
}

interface Headline {
  primary: MetricKey;
  seconds: number | null;
  value: string;
  unit: string;
}

function headlineOf(input: MomentInput, report: ReportText): Headline {
  const { snapshot, template } = input;
  const of = (primary: MetricKey, seconds: number | null = null): Headline => ({
    primary,
    seconds,
    value: metricValueText(primary, snapshot),
    unit: metricLabel(primary, report),
  });
  if (template === 2 && snapshot.latestFocus) {
    const seconds = consistentFocusSeconds(snapshot.latestFocus);
    return { ...of("focusSeconds", seconds), value: seconds === null ? NO_VALUE : focusText(seconds, snapshot.locale) };
  }
  if (template === 3) return of("habits");
  if (template === 5) {
    const milestone = MILESTONES.find((key) => snapshot.milestoneEvidence[key] !== undefined);
    if (milestone === "focus10h") return { ...of("focusSeconds", 36_000), value: focusText(36_000, snapshot.locale) };
    if (milestone === "tasks100") return { ...of("tasks"), value: "100" };
    if (milestone === "habits7d") {
      return { ...of("habits"), value: "7", unit: report.text("kunlik odat ketma-ketligi", "day habit streak", "дней привычек подряд") };
    }
    return { ...of(input.primaryMetricKey), value: NO_VALUE };
  }
  const primary = input.primaryMetricKey;
  return of(primary, primary === "focusSeconds" ? metricOf(snapshot.metricValues, primary) : null);
}

function dayLabel(report: ReportText, number: number): string {
  return `${report.text("Kun", "Day", "День")} ${number}`;
}

function habitDetails(snapshot: StatisticsSnapshot, showDate: boolean, report: ReportText): string[] {
  const latest = new Map<string, StatisticsSnapshot["habitSummaries"][number]>();
  for (const day of snapshot.habitSummaries) {
    const seen = latest.get(day.dayKey);
    if (!seen || day.observedAt >= seen.observedAt) latest.set(day.dayKey, day);
  }
  const days = [...latest.values()].sort((a, b) => (a.dayKey < b.dayKey ? -1 : a.dayKey > b.dayKey ? 1 : 0));
  const checkIns = report.text("qayd", "check-ins", "отметок");
  return days.flatMap((day, index) =>
    day.values.map((value) => {
      const when = showDate ? day.dayKey : dayLabel(report, index + 1);
      const unit = value.unit === "checkIn" ? checkIns : value.unit;
      return `${when} · ${value.title}: ${value.count} / ${value.target} · ${unit}`;
    }),
  );
}

export function projectMoment(input: MomentInput): MomentProjection {
  const { snapshot, template, privacyOptions: privacy } = input;
  const report = new ReportText(snapshot.locale);
  const headline = headlineOf(input, report);
  const primary = headline.primary;
  const unit = primary === "tasks" ? report.text("Vazifa bajarildi", "Tasks completed", "Задачи выполнены") : headline.unit;

  const personal = [
    privacy.showName ? input.name.trim() : "",
    privacy.showTaskTitle && template === 2 ? (snapshot.latestFocus?.taskTitle.trim() ?? "") : "",
  ].filter((part) => part !== "");

  const supportingItems = input.supportingMetricKeys
    .filter((key) => key !== primary && metricOf(snapshot.metricValues, key) !== null)
    .slice(0, 2)
    .map((key) => ({ value: supportingValueText(key, snapshot), label: metricLabel(key, report) }));

  let goal: Fraction | null = null;
  if (template !== 5) {
    const habits = metricOf(snapshot.metricValues, "habits");
    const targets = metricOf(snapshot.metricValues, "habitTargets");
    if (primary === "tasks") goal = snapshot.taskGoal;
    else if (primary === "habits" && nonNegativeInteger(habits) && nonNegativeInteger(targets) && targets > 0) {
      goal = { numerator: habits, denominator: targets };
    }
  }

  let zeroMessage = "";
  if (headline.seconds === 0) {
    zeroMessage = isWeek(snapshot)
      ? report.text("Bu davrda fokus qayd etilmadi", "No focus recorded in this period", "За этот период фокус не записан")
      : report.text("Bugun hali fokus qayd etilmadi", "No focus recorded today yet", "Сегодня фокус ещё не записан");
  } else if (headline.value === "0" || headline.value.startsWith("0/")) {
    zeroMessage = report.text("Hozircha qayd etilgan natija", "Your recorded result so far", "Ваш записанный результат сейчас");
  }

  const recordedHistory = report.text("Saqlangan tarix bo'yicha", "Recorded history", "По сохранённой истории");
  const seconds = headline.seconds;
  return {
    snapshotId: snapshot.snapshotId,
    momentId: input.momentId,
    template,
    theme: input.themeId,
    reducedMotion: input.reducedMotion,
    title: templateTitle(template, report),
    value: headline.value,
    unit,
    supporting: supportingItems.map((item) => `${item.value} ${item.label}`),
    period: privacy.showDate ? snapshot.requestedPeriodLabel : "",
    notice: snapshot.dataWarnings.length > 0 ? recordedHistory : "",
    personalText: personal.join(" · "),
    reportRows: (["focusSeconds", "tasks", "habits", "sessions"] as const).map((key) => [metricLabel(key, report), metricValueText(key, snapshot)]),
    chart: snapshot.dailyBuckets.map((bucket, index) => [
      privacy.showDate ? report.date(bucket.date, "d MMM") : dayLabel(report, index + 1),
      metricOf(bucket.metrics, "focusSeconds"),
    ]),
    details: privacy.showDetails ? habitDetails(snapshot, privacy.showDate, report) : [],
    historyNotice: privacy.showDate
      ? `${report.text("Tarix", "History since", "История с")} ${report.date(snapshot.historyStartedAt, "d MMM yyyy")}`
      : recordedHistory,
    language: snapshot.locale,
    metricParts: seconds !== null ? focusParts(seconds, snapshot.locale) : [{ number: headline.value, unit: "" }],
    supportingItems,
    zeroMessage,
    primaryKey: primary,
    goal,
    focusMinutes: seconds === null || !Number.isFinite(seconds) ? 0 : Math.min(MAX_FOCUS_MINUTES, Math.max(0, Math.floor(seconds / 60))),
  };
}

// Progress toward a goal, at most 1; 0 without a positive denominator.
export function goalFraction(goal: Fraction): number {
  return goal.denominator > 0 ? Math.min(1, goal.numerator / goal.denominator) : 0;
}

export function goalPercent(goal: Fraction): number {
  return Math.round(goalFraction(goal) * 100);
}
