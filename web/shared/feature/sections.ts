// The sections of the main window. Each is owned by one feature, which registers its page.
export const SECTIONS = ["today", "tasks", "calendar", "notes", "habits", "focus", "statistics", "settings"] as const;

export type Section = (typeof SECTIONS)[number];

export function isSection(value: unknown): value is Section {
  return typeof value === "string" && (SECTIONS as readonly string[]).includes(value);
}
