// The guard's preference document and the browsers it can watch.

export const GUARD_DOCUMENT = "qorvex.native.focusGuard.v1";

export const GUARD_BROWSERS = [
  { id: "chrome", name: "Google Chrome" },
  { id: "edge", name: "Microsoft Edge" },
  { id: "firefox", name: "Mozilla Firefox" },
  { id: "yandex", name: "Yandex Browser" },
  { id: "opera", name: "Opera" },
  { id: "brave", name: "Brave" },
  { id: "vivaldi", name: "Vivaldi" },
] as const;

export const GRACE_CHOICES: readonly number[] = [0, 15, 30, 60];
export const DEFAULT_GUARD_BROWSERS: readonly string[] = ["chrome", "edge", "firefox", "yandex"];

export interface GuardPreferences {
  enabled: boolean;
  graceSeconds: number;
  browsers: string[];
}

export function defaultGuardPreferences(): GuardPreferences {
  return { enabled: false, graceSeconds: 0, browsers: [] };
}

const knownIds = new Set<string>(GUARD_BROWSERS.map((browser) => browser.id));

// Each field on its own: a wrong type takes the field's default. A grace time outside the
// choices is kept as stored (see effectiveGrace); unknown browser ids are dropped.
export function readGuardPreferences(stored: unknown): GuardPreferences {
  const record = typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : {};
  return {
    enabled: Boolean(record.enabled),
    graceSeconds: typeof record.graceSeconds === "number" ? record.graceSeconds : 0,
    browsers: Array.isArray(record.browsers)
      ? record.browsers.filter((id): id is string => typeof id === "string" && knownIds.has(id))
      : [],
  };
}

export function effectiveGrace(graceSeconds: number): number {
  return GRACE_CHOICES.includes(graceSeconds) ? graceSeconds : 0;
}
