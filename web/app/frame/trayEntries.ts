// The tray's menu and tooltip as the main window builds them from the device connection,
// the focus timer and the language.
import type { TrayEntry } from "../../core/commands";
import { formatClock } from "../../shared/day/clock";
import type { Language } from "../../shared/texts/language";
import { translate } from "../../shared/texts/textTable";

export interface TrayFacts {
  language: Language;
  connected: boolean;
  focusPhase: string;
  // Seconds left of the focus session.
  remaining: number;
}

const timerRuns = (facts: TrayFacts) => facts.focusPhase === "running" || facts.focusPhase === "paused";

const remainingText = (facts: TrayFacts) => formatClock(Math.ceil(facts.remaining));

export function buildTrayEntries(facts: TrayFacts): TrayEntry[] {
  const t = (key: string) => translate(facts.language, key);
  const item = (id: string, label: string, enabled?: boolean): TrayEntry =>
    enabled === undefined ? { id, label } : { id, label, enabled };
  const separator = (id: string): TrayEntry => ({ id, separator: true });
  const timer = timerRuns(facts)
    ? [
        item("timer", remainingText(facts), false),
        item("togglefocus", t(facts.focusPhase === "running" ? "quick.pause" : "quick.resume")),
      ]
    : [];
  return [
    item("open", "Qorvex IO"),
    item("status", t(facts.connected ? "workflow.connected" : "workflow.disconnected"), false),
    separator("sep1"),
    item("quicknote", t("quick.title")),
    item("notes", t("quick.notes")),
    separator("sep2"),
    ...timer,
    item("focus", t("quick.focusPage")),
    item("habits", t("quick.habits")),
    item("device", t("quick.device")),
    separator("sep3"),
    item("support", t("support.title")),
    item("show", t("quick.open")),
    item("quit", t("quick.quit")),
  ];
}

export function trayTooltip(facts: TrayFacts): string {
  if (timerRuns(facts)) {
    const key = facts.focusPhase === "running" ? "shell.focusRunning" : "shell.focusPaused";
    return `Qorvex — ${translate(facts.language, key, remainingText(facts))}`;
  }
  return `Qorvex — ${translate(facts.language, facts.connected ? "tray.status.connected" : "tray.status.disconnected")}`;
}

// The menu's identity: the ticking timer does not count as a change.
export function trayMenuKey(entries: readonly TrayEntry[]): string {
  return JSON.stringify(entries.map((entry) => (entry.id === "timer" ? "timer" : entry)));
}
