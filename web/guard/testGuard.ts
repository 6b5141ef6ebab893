// A guard over a fake device session, a fake focus timer and fake native commands, for the
// guard's tests and the views that show it. Times come from the (fake) clock.
import { vi } from "vitest";
import type { GuardSample } from "../core/commands";
import { createFakeStore } from "../test/fakeStore";
import { GUARD_DOCUMENT } from "./guardPreferences";
import { createGuardStore, type GuardFocusView } from "./guardStore";

export const instagramInChrome: GuardSample = {
  browser: "chrome",
  instagram: true,
  privateWindow: false,
  idleSeconds: 0,
  readable: true,
  foregroundPid: 42,
};

export function focusSession(distractionCount = 0) {
  return { id: "focus-1", kind: "focus", distractionCount };
}

export const MISSING = Symbol("no document");

export function fakeGuard(stored: unknown = { enabled: true, graceSeconds: 0, browsers: ["chrome"] }) {
  const saved = new Map<string, unknown>();
  const lines: string[] = [];
  const world = {
    answer: { ...instagramInChrome } as GuardSample,
    running: ["chrome"] as string[] | Error,
    connected: true,
    busy: false,
    firmwareBusy: false,
    writable: true,
    asleep: false,
  };
  const focus = Object.assign(createFakeStore<GuardFocusView>({ phase: "idle", activeSession: null }), {
    recordDistractionReminder: vi.fn(() => {
      focus.setState(({ activeSession }) => ({
        activeSession: activeSession && { ...activeSession, distractionCount: activeSession.distractionCount + 1 },
      }));
    }),
  });
  const sample = vi.fn((_enabled: string[]) => Promise.resolve({ ...world.answer }));
  const guard = createGuardStore({
    documents: {
      load: <T>(key: string, fallback: () => T, check: (value: unknown) => T = (v) => v as T) =>
        key === GUARD_DOCUMENT && stored !== MISSING ? check(stored) : fallback(),
      save: (key, value) => void saved.set(key, value),
    },
    sample,
    runningBrowsers: () => (world.running instanceof Error ? Promise.reject(world.running) : Promise.resolve(world.running)),
    device: {
      connected: () => world.connected,
      busy: () => world.busy,
      firmwareBusy: () => world.firmwareBusy,
      sendAsync: (command) => {
        if (world.writable) lines.push(command.raw);
        return Promise.resolve(world.writable);
      },
    },
    focus,
    asleep: () => world.asleep,
    monotonicSeconds: () => Date.now() / 1000,
    now: () => Date.now(),
    newId: () => "outside-focus",
  });
  guard.init();
  return { guard, world, focus, lines, saved, sample };
}

