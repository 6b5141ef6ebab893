// The tasks in the main window: the day, task and calendar sections, and the task list that
// the start sequence loads and keeps on the current day. The pages and the task editor are
// not part of the program yet.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { TaskStore } from "./taskStore";

export const tasksFeature: FeatureRegistration = {
  name: "tasks",
  services: {
    tasks: {
      init: () => TaskStore.init(),
      refreshDay: () => TaskStore.refreshDay(),
    },
  },
  pages: { today: null, tasks: null, calendar: null },
};
