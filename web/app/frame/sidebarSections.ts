// How the sections appear in the sidebar: their icons, labels, groups and subtitles.
import type { KitIconName } from "../../shared/kit/icons";
import type { TaskSummary } from "../../shared/feature/frameLinks";
import type { Section } from "../../shared/feature/sections";

// The second icon is drawn while the section is shown.
export const SECTION_ICONS: Readonly<Record<Section, readonly [KitIconName, KitIconName]>> = {
  today: ["home", "homeFilled"],
  tasks: ["tasks", "tasksFilled"],
  calendar: ["calendar", "calendarFilled"],
  notes: ["note", "noteFilled"],
  habits: ["leaf", "leafFilled"],
  focus: ["timer", "timerFilled"],
  statistics: ["chart", "chartFilled"],
  settings: ["settings", "settingsFilled"],
};

export const SECTION_LABELS: Readonly<Record<Section, string>> = {
  today: "sidebar.today",
  tasks: "sidebar.tasks",
  calendar: "sidebar.calendar",
  notes: "sidebar.notes",
  habits: "sidebar.habits",
  focus: "sidebar.focus",
  statistics: "sidebar.statistics",
  settings: "sidebar.settings",
};

export interface NavGroup {
  // Shown above the group while the sidebar is expanded.
  title: string;
  sections: readonly Section[];
}

export const NAV_GROUPS: readonly NavGroup[] = [
  { title: "workflow.daily", sections: ["today", "tasks", "calendar"] },
  { title: "workflow.rhythm", sections: ["focus", "habits", "notes"] },
];

// Below the spacer, before the support row.
export const NAV_FOOTER: readonly Section[] = ["statistics", "settings"];

// The subtitle of a section's row: its text key and count, or null for none. There are none
// while the task counts are unknown (no task store yet, or it failed to load).
export function sectionSubtitle(section: Section, tasks: TaskSummary | null): { key: string; count: number } | null {
  if (!tasks || tasks.loadError) return null;
  switch (section) {
    case "today":
      return { key: "workflow.remaining", count: tasks.openToday };
    case "tasks":
      return { key: "workflow.activeCount", count: tasks.active };
    case "calendar":
      return { key: "workflow.scheduledCount", count: tasks.scheduledToday };
    default:
      return null;
  }
}

// The sections whose pages hold a new-task entry of their own.
export const TASK_SECTIONS: readonly Section[] = ["today", "tasks", "calendar"];
