// The habits in the main window: the habits section and its page, the habit store that the
// start sequence loads and keeps on the current day, the reminder delivery it starts once
// onboarding is complete, and the check-in that a reminder's toast asks for.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { HabitReminderDelivery, startHabitReminders } from "./habitReminders";
import { HabitStore } from "./habitStore";

export const habitsFeature: FeatureRegistration = {
  name: "habits",
  services: {
    habits: {
      init: () => HabitStore.init(),
      maintain: () => HabitStore.maintain(),
    },
    habitReminders: {
      start: startHabitReminders,
      stop: () => HabitReminderDelivery.stop(),
    },
  },
  pages: { habits: () => import("./HabitsPage") },
  links: {
    habits: { completeHabit: (habitId) => HabitStore.complete(habitId) },
    habitReminders: { setAsleep: (asleep) => HabitReminderDelivery.setAsleep(asleep) },
  },
};
