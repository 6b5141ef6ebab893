// The main window's habit reminders: the delivery loop over the habit store, the device
// session, the focus timer, the notifier and the language of the settings.
import { logDiagnostic } from "../../core/diagnostics";
import { documents } from "../../core/documents";
import { deviceSession } from "../../device/deviceSession";
import { Notifier } from "../../shared/notifier/notifier";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { FocusTimer } from "../focus/focusTimer";
import { HabitStore } from "./habitStore";
import { createHabitReminderDelivery, type ReminderDeliveryApi } from "./reminderDelivery";

export const HabitReminderDelivery: ReminderDeliveryApi = createHabitReminderDelivery({
  habits: HabitStore,
  device: {
    connected: () => deviceSession.connected(),
    connectionId: () => deviceSession.connectionId(),
    updateBusy: () => deviceSession.suspended(),
    sendHabitReminder: (habitId) => deviceSession.sendHabitReminder(habitId),
    syncSleepSchedule: (schedule, now) => deviceSession.syncSleepSchedule(schedule, now),
  },
  notifier: Notifier,
  documents,
  focusActive: () => FocusTimer.active(),
  language: () => SettingsStore.getState().language,
  log: logDiagnostic,
});
