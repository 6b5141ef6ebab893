import { describe, expect, it, vi } from "vitest";
import { createNotifier } from "./notifier";
import { followToastRoute, routeToastActivation, toastRoute, type ToastRoute, type ToastRouteTargets } from "./router";

// What each activation leads to: {tag, action} as the native side reports it.
const routes: [string, string | null, string | null, ToastRoute][] = [
  ["habit done on the reading reminder", "habit:read_books", "habit-done:read_books", { kind: "completeHabit", habitId: "read_books" }],
  ["habit done wins over any tag", "focus", "habit-done:walking", { kind: "completeHabit", habitId: "walking" }],
  ["later on a reminder", "habit:drink_water", "dismiss", { kind: "none" }],
  ["dismiss wins over the focus tag", "focus", "dismiss", { kind: "none" }],
  ["the focus toast's button", "focus", "open-focus", { kind: "focus" }],
  ["the focus toast's body", "focus", null, { kind: "focus" }],
  ["the focus button without a tag", null, "open-focus", { kind: "focus" }],
  ["a reminder's body", "habit:walking", null, { kind: "habits" }],
  ["the firmware toast's body", "firmware-2.3.0", null, { kind: "deviceSettings" }],
  ["the test toast's body", "test", null, { kind: "none" }],
  ["the tray hint's body", "tray", null, { kind: "none" }],
  ["a toast without a tag", null, null, { kind: "none" }],
  ["an unknown button", "tray", "open-anything", { kind: "none" }],
  ["a tag that only looks similar", "Focus", null, { kind: "none" }],
  ["a firmware-like tag without the dash", "firmware", null, { kind: "none" }],
];

function recordingTargets() {
  const calls: string[] = [];
  const targets: ToastRouteTargets = {
    completeHabit: (id) => calls.push(`completeHabit ${id}`),
    showMain: () => calls.push("showMain"),
    navigate: (section) => calls.push(`navigate ${section}`),
    openSettings: (pane) => calls.push(`openSettings ${pane}`),
  };
  return { calls, targets };
}

describe("toast router", () => {
  it.each(routes)("%s", (_name, tag, action, expected) => {
    expect(toastRoute({ tag, action })).toEqual(expected);
  });

  it.each([
    [{ kind: "completeHabit", habitId: "read_books" } as ToastRoute, ["completeHabit read_books"]],
    [{ kind: "focus" } as ToastRoute, ["showMain", "navigate focus"]],
    [{ kind: "habits" } as ToastRoute, ["showMain", "navigate habits"]],
    [{ kind: "deviceSettings" } as ToastRoute, ["showMain", "openSettings device"]],
    [{ kind: "none" } as ToastRoute, []],
  ])("following %j calls %j", (route, expected) => {
    const { calls, targets } = recordingTargets();
    followToastRoute(route, targets);
    expect(calls).toEqual(expected);
  });

  it("routes activation events until it is stopped", () => {
    let deliver: ((payload: unknown) => void) | null = null;
    const notifier = createNotifier({
      call: async () => null,
      on: (name, handler) => {
        expect(name).toBe("notification://activated");
        deliver = handler;
        return () => {
          deliver = null;
        };
      },
      notificationsEnabled: () => true,
      translate: (key) => key,
    });
    const { calls, targets } = recordingTargets();
    const stop = routeToastActivation(targets, notifier);
    deliver!({ tag: "habit:read_books", action: "habit-done:read_books" });
    deliver!({ tag: "habit:read_books", action: "dismiss" });
    deliver!({ tag: "firmware-2.3.0", action: null });
    // Payloads that are not activations are ignored.
    deliver!(null);
    deliver!("focus");
    deliver!({ tag: 7, action: ["open-focus"] });
    expect(calls).toEqual(["completeHabit read_books", "showMain", "openSettings device"]);
    stop();
    expect(deliver).toBeNull();
  });

  it("a failing target does not stop later activations", () => {
    let deliver: (payload: unknown) => void = () => undefined;
    const notifier = createNotifier({
      call: async () => null,
      on: (_name, handler) => {
        deliver = handler;
        return () => undefined;
      },
      notificationsEnabled: () => true,
      translate: (key) => key,
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { calls, targets } = recordingTargets();
    targets.completeHabit = () => {
      throw new Error("habit store not ready");
    };
    routeToastActivation(targets, notifier);
    expect(() => deliver({ tag: "habit:walking", action: "habit-done:walking" })).not.toThrow();
    deliver({ tag: "focus", action: null });
    expect(calls).toEqual(["showMain", "navigate focus"]);
    error.mockRestore();
  });
});
