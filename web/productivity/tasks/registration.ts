// The tasks in the main window: the day, task and calendar sections. Their pages and the
// task editor are not part of the program yet.
import type { FeatureRegistration } from "../../shared/feature/registration";

export const tasksFeature: FeatureRegistration = {
  name: "tasks",
  pages: { today: null, tasks: null, calendar: null },
};
