// Every toast of the program is asked for here: the wording, tag, buttons and sound of each
// kind, and whether the settings let it show at all. The native side only displays what it is
// given and reports activations back as "notification://activated".
import { call as bridgeCall, on as bridgeOn, type CallCommand } from "../../core/bridge";
import { SettingsStore } from "../settings/settingsStore";
import { translate as translateText } from "../texts/textTable";
import { type Language } from "../texts/language";
import { type TextArgument } from "../texts/format";

export const TOAST_ACTIVATED_EVENT = "notification://activated";

// The product name is the test toast's title in every language.
const PRODUCT_NAME = "Qorvex";

export type HabitId = "drink_water" | "read_books" | "walking";

export interface ToastButton {
  id: string;
  label: string;
}

// What the native side reports when a toast or one of its buttons is activated: the tag the
// toast was shown with and the pressed button's id (null for a click on the body).
export interface ToastActivation {
  tag: string | null;
  action: string | null;
}

export interface NotifierDeps {
  call: CallCommand;
  on(name: string, handler: (payload: unknown) => void): () => void;
  notificationsEnabled(): boolean;
  // A text in the application's current language.
  translate(key: string, ...args: TextArgument[]): string;
}

export interface Notifier {
  focusCompleted(taskTitle: string, completedToday: number): Promise<void>;
  firmwareAvailable(version: string): Promise<void>;
  // True when the toast was handed to the system.
  habitReminder(habitId: string, language: Language): Promise<boolean>;
  test(): Promise<boolean>;
  trayHint(): Promise<boolean>;
  // Whether the system lets the program show toasts; true when that cannot be asked.
  allowed(): Promise<boolean>;
  onActivated(listener: (activation: ToastActivation) => void): () => void;
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

// The native side sends {tag, action}; anything else is read as an activation without either,
// which no route matches.
export function readActivation(payload: unknown): ToastActivation {
  if (typeof payload !== "object" || payload === null) return { tag: null, action: null };
  const record = payload as Record<string, unknown>;
  return { tag: textOrNull(record.tag), action: textOrNull(record.action) };
}

export function createNotifier(deps: NotifierDeps): Notifier {
  async function sendToast(
    title: string,
    body: string,
    tag: string,
    buttons: ToastButton[] = [],
    silent = false,
  ): Promise<boolean> {
    try {
      const actions = buttons.map(({ id, label }) => ({ id, label }));
      await deps.call("notify", { title, body, tag, actions, silent });
      return true;
    } catch {
      // A toast that cannot be shown is not worth an error anywhere: the caller only learns
      // that it did not appear.
      return false;
    }
  }

  async function allowed(): Promise<boolean> {
    try {
      const answer = await deps.call("notifications_allowed");
      // Only a clear "no" suppresses toasts; an unreadable answer counts as allowed.
      return answer !== false;
    } catch {
      return true;
    }
  }

  return {
    async focusCompleted(taskTitle, completedToday) {
      if (!deps.notificationsEnabled()) return;
      await sendToast(
        deps.translate("notify.focusTitle"),
        deps.translate("notify.focusBody", taskTitle, completedToday),
        "focus",
        [{ id: "open-focus", label: deps.translate("notify.openFocus") }],
        true,
      );
    },

    async firmwareAvailable(version) {
      if (!deps.notificationsEnabled()) return;
      await sendToast(
        deps.translate("notify.firmwareTitle"),
        deps.translate("notify.firmwareBody", version),
        `firmware-${version}`,
      );
    },

    async habitReminder(habitId, language) {
      if (!(await allowed())) return false;
      return sendToast(
        translateText(language, `habit.${habitId}`),
        translateText(language, `habits.body.${habitId}`),
        `habit:${habitId}`,
        [
          { id: `habit-done:${habitId}`, label: translateText(language, "notify.habitDone") },
          { id: "dismiss", label: translateText(language, "notify.later") },
        ],
      );
    },

    test() {
      return sendToast(PRODUCT_NAME, deps.translate("win.testNotificationBody"), "test");
    },

    trayHint() {
      return sendToast(deps.translate("shell.trayTitle"), deps.translate("shell.trayBody"), "tray", [], true);
    },

    allowed,

    onActivated(listener) {
      return deps.on(TOAST_ACTIVATED_EVENT, (payload) => listener(readActivation(payload)));
    },
  };
}

// The main window's notifier.
export const Notifier: Notifier = createNotifier({
  call: bridgeCall,
  on: (name, handler) => bridgeOn(name, handler),
  notificationsEnabled: () => SettingsStore.getState().notificationsEnabled,
  translate: (key, ...args) => SettingsStore.translate(key, ...args),
});
