// Turns a toast activation into what the user asked for: a habit marked done, or the main
// window brought forward on the right section. The targets live in other parts of the front
// end, so the start sequence hands them in.
import { errorText } from "../../core/bridge";
import { logDiagnostic } from "../../core/diagnostics";
import { Notifier as mainNotifier, type Notifier, type ToastActivation } from "./notifier";

export type ToastRoute =
  | { kind: "completeHabit"; habitId: string }
  | { kind: "focus" }
  | { kind: "habits" }
  | { kind: "deviceSettings" }
  | { kind: "none" };

export interface ToastRouteTargets {
  // Marks one period of the habit done now; the window stays where it is.
  completeHabit(habitId: string): void;
  showMain(): void;
  navigate(section: "focus" | "habits"): void;
  openSettings(pane: "device"): void;
}

const HABIT_DONE = "habit-done:";

// Rules in order; the first that matches decides.
export function toastRoute({ tag, action }: ToastActivation): ToastRoute {
  if (action !== null && action.startsWith(HABIT_DONE)) {
    return { kind: "completeHabit", habitId: action.slice(HABIT_DONE.length) };
  }
  if (action === "dismiss") return { kind: "none" };
  if (action === "open-focus" || tag === "focus") return { kind: "focus" };
  if (tag !== null && tag.startsWith("habit:")) return { kind: "habits" };
  if (tag !== null && tag.startsWith("firmware-")) return { kind: "deviceSettings" };
  // The test toast, the tray hint and anything unknown: a click on the body has already
  // brought the window forward natively.
  return { kind: "none" };
}

export function followToastRoute(route: ToastRoute, targets: ToastRouteTargets): void {
  switch (route.kind) {
    case "completeHabit":
      targets.completeHabit(route.habitId);
      return;
    case "focus":
      targets.showMain();
      targets.navigate("focus");
      return;
    case "habits":
      targets.showMain();
      targets.navigate("habits");
      return;
    case "deviceSettings":
      targets.showMain();
      targets.openSettings("device");
      return;
    case "none":
      return;
  }
}

// Installed once by the start sequence; returns the function that stops routing.
export function routeToastActivation(targets: ToastRouteTargets, notifier: Notifier = mainNotifier): () => void {
  return notifier.onActivated((activation) => {
    try {
      followToastRoute(toastRoute(activation), targets);
    } catch (error) {
      // A failing target must not take the event listener down with it.
      console.error("Qorvex could not follow a toast activation", error);
      logDiagnostic("toast.route-failed", errorText(error));
    }
  });
}
