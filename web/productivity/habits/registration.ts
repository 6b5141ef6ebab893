// The habits in the main window: the habits section and its page, the habit store that the
// start sequence loads and keeps on the current day, and the check-in that a reminder's toast
// asks for.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { HabitStore } from "./habitStore";

export const habitsFeature: FeatureRegistration = {
  name: "habits",
  services: {
    habits: {
      init: () => HabitStore.init(),
      maintain: () => HabitStore.maintain(),
    },
  },
  pages: { habits: () => import("./HabitsPage") },
  links: {
    habits: { completeHabit: (habitId) => HabitStore.complete(habitId) },
  },
};
