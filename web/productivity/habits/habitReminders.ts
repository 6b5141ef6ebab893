// The main window's habit reminders: the delivery loop over the habit store, the device
// session, the focus timer, the notifier and the language of the settings.
import { logDiagnostic } from "../../core/diagnostics";
import { documents } from "../../core/documents";
import type { DeviceSession } from "../../device/public";
import { FocusTimer } from "../focus/public";
import { Notifier } from "../../shared/notifier/notifier";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { linkHabitDelivery } from "./habitDelivery";
import { HabitStore } from "./habitStore";
import { createHabitReminderDelivery, type ReminderDeliveryApi } from "./reminderDelivery";

let session: DeviceSession | null = null;

// The app links the device session in; until then the reminders go out as toasts.
export function linkReminderDevice(linked: DeviceSession): void {
  session = linked;
}

export const HabitReminderDelivery: ReminderDeliveryApi = createHabitReminderDelivery({
  habits: HabitStore,
  device: {
    connected: () => session?.connected() ?? false,
    linking: () => session?.linking() ?? false,
    connectionId: () => session?.connectionId() ?? 0,
    updateBusy: () => session?.suspended() ?? false,
    sendHabitReminder: (habitId) => session?.sendHabitReminder(habitId) ?? Promise.resolve(false),
    syncSleepSchedule: (schedule, now) => session?.syncSleepSchedule(schedule, now) ?? Promise.resolve(false),
  },
  notifier: Notifier,
  documents,
  focusActive: () => FocusTimer.active(),
  language: () => SettingsStore.getState().language,
  log: logDiagnostic,
});

// The habits page reads the loop's state and asks for test reminders once the loop runs.
export function startHabitReminders(): void {
  HabitReminderDelivery.start();
  linkHabitDelivery({
    state: HabitReminderDelivery,
    refreshAuthorization: () => void HabitReminderDelivery.refreshAuthorization(),
    requestTest: (habitId) => HabitReminderDelivery.requestTest(habitId),
  });
}
