// The habits page's words for a habit's reminder, and the intervals its settings offer.
import { formatTime } from "../../shared/texts/dateFormat";
import type { Language } from "../../shared/texts/language";
import type { Translate } from "../../shared/settings/settingsStore";
import type { Instant } from "../../shared/day/calendarMath";
import type { HabitDeliveryState } from "./habitDelivery";
import type { HabitConfiguration } from "./habits";

export const INTERVAL_CHOICES = [15, 30, 60, 120, 180, 240, 360, 480, 720] as const;

// The offered intervals with the habit's own one among them, each once, ascending.
export function intervalOptions(current: number): number[] {
  const all = new Set<number>(INTERVAL_CHOICES);
  if (Number.isFinite(current)) all.add(current);
  return [...all].sort((a, b) => a - b);
}

export interface StatusFacts {
  configuration: Pick<HabitConfiguration, "id" | "enabled">;
  nextReminder: Instant | null;
  delivery: HabitDeliveryState;
  now: Instant;
  language: Language;
}

export function reminderStatus({ configuration, nextReminder, delivery, now, language }: StatusFacts, t: Translate): string {
  if (!configuration.enabled) return t("habits.off");
  if (nextReminder === null) return t("habits.goalMet");
  if (delivery.blockReason) return t(`habits.${delivery.blockReason}`);
  if (nextReminder <= now || delivery.pendingIDs.includes(configuration.id)) return t("habits.queued");
  return `${t("habits.next")} · ${formatTime(nextReminder, language)}`;
}

export function canTest(configuration: Pick<HabitConfiguration, "id" | "enabled">, delivery: HabitDeliveryState): boolean {
  return configuration.enabled && delivery.activeID !== configuration.id && !delivery.pendingIDs.includes(configuration.id);
}
