// What the moments dialog decides without drawing anything: its first choices for a
// snapshot, the supporting metrics of a theme, the template and metric behind each style
// card, and the line that tells the device's state.
import { isFinalStatus } from "../deviceMoment";
import { MILESTONES, type Milestone } from "../../journal/public";
import {
  projectMoment,
  type MomentProjection,
  type MomentTemplate,
  type MomentThemeId,
  type PrivacyOptions,
} from "../momentProjection";
import { ReportText } from "../reportText";
import type { MetricKey, StatisticsSnapshot } from "../statisticsSnapshot";

export interface CardChoices {
  template: MomentTemplate;
  primary: MetricKey;
  supporting: boolean;
  theme: MomentThemeId;
  privacy: PrivacyOptions;
}

export const STYLE_THEMES: readonly MomentThemeId[] = [0, 1, 2, 3];

export function isWeekSnapshot(snapshot: StatisticsSnapshot): boolean {
  return snapshot.dailyBuckets.length > 1;
}

export function templateFor(snapshot: StatisticsSnapshot): MomentTemplate {
  return isWeekSnapshot(snapshot) ? 4 : 1;
}

// The metrics a card can be about: every metric of the snapshot but the habit targets.
export function primaryChoices(snapshot: StatisticsSnapshot): MetricKey[] {
  return snapshot.metricValues.map((metric) => metric.key).filter((key) => key !== "habitTargets");
}

export function firstPrimary(snapshot: StatisticsSnapshot): MetricKey {
  return snapshot.metricValues.find((metric) => metric.key !== "habitTargets" && metric.value !== null)?.key ?? "tasks";
}

export function supportingKeys(supporting: boolean, theme: MomentThemeId, primary: MetricKey): MetricKey[] {
  if (!supporting) return [];
  const keys: MetricKey[] = theme === 2 ? ["sessions", "tasks"] : ["focusSeconds", "tasks", "habits"];
  return keys.filter((key) => key !== primary);
}

// The template and metric a style card stands for.
export function styleChoice(theme: MomentThemeId, choices: CardChoices, week: boolean): Pick<CardChoices, "template" | "primary"> {
  switch (theme) {
    case 1: return { template: 3, primary: "habits" };
    case 2: return { template: week ? 4 : 1, primary: "focusSeconds" };
    case 3: return { template: 5, primary: choices.primary };
    default: return { template: choices.template, primary: choices.primary };
  }
}

export interface CardContext {
  momentId: string;
  snapshot: StatisticsSnapshot;
  reducedMotion: boolean;
  name: string;
}

export function cardOf(choices: CardChoices, context: CardContext): MomentProjection {
  return projectMoment({
    momentId: context.momentId,
    snapshot: context.snapshot,
    template: choices.template,
    primaryMetricKey: choices.primary,
    supportingMetricKeys: supportingKeys(choices.supporting, choices.theme, choices.primary),
    themeId: choices.theme,
    privacyOptions: choices.privacy,
    reducedMotion: context.reducedMotion,
    name: context.name,
  });
}

export function styleCardOf(theme: MomentThemeId, choices: CardChoices, context: CardContext): MomentProjection {
  return cardOf({ ...choices, ...styleChoice(theme, choices, isWeekSnapshot(context.snapshot)), theme }, context);
}

// The milestone a shown or saved milestone card records.
export function milestoneOf(snapshot: StatisticsSnapshot): Milestone | undefined {
  return MILESTONES.find((key) => snapshot.milestoneEvidence[key] !== undefined);
}

export function presentationActive(status: string | null): boolean {
  return status !== null && !isFinalStatus(status);
}

export function connectionText(report: ReportText, connected: boolean, supportsMoments: boolean, status: string | null): string {
  if (!connected) {
    return report.text(
      "Qorvex ulanmagan. Rasm yoki PDF'ni saqlashingiz mumkin.",
      "Qorvex is disconnected. You can still save an image or PDF.",
      "Qorvex не подключён. Можно сохранить изображение или PDF.",
    );
  }
  if (!supportsMoments) {
    return report.text(
      "Qurilma bu uslublarni qo'llamaydi. Rasm va PDF mavjud.",
      "This firmware does not support these styles. Image and PDF export are available.",
      "Прошивка не поддерживает эти стили. Изображение и PDF доступны.",
    );
  }
  if (status === "RENDERED") return report.text("Qorvexda ko'rsatilmoqda", "Showing on Qorvex", "Показано на Qorvex");
  if (status === "ACCEPTED" || status === "QUEUED") return report.text("Qorvexga yuborildi", "Sent to Qorvex", "Отправлено на Qorvex");
  return report.text("Qorvex ulangan", "Qorvex connected", "Qorvex подключён");
}

export function themeLockReason(report: ReportText, theme: MomentThemeId): string {
  switch (theme) {
    case 1: return report.text("Odatlar va qayd etilgan maqsad kerak.", "Select habits with a recorded goal.", "Выберите привычки с записанной целью.");
    case 2: return report.text("Fokus ko'rsatkichini tanlang.", "Select a focus metric.", "Выберите показатель фокуса.");
    case 3:
      return report.text(
        "Tarix tasdiqlagan yangi bosqichni tanlang.",
        "Select a milestone verified by history.",
        "Выберите достижение, подтверждённое историей.",
      );
    default: return "";
  }
}
