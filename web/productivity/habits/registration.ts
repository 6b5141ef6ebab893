// The habits in the main window: the habits section, and the habit store that the start
// sequence loads and keeps on the current day. The page is not part of the program yet.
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
  pages: { habits: null },
};
