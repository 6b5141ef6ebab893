// The tasks in the main window: the day, task and calendar sections, the task list that the
// start sequence loads and keeps on the current day, and the counts and first open task that
// the frame reads. The pages and the task editor are not part of the program yet.
import type { FeatureRegistration } from "../../shared/feature/registration";
import { taskSummaryStore } from "./taskSummary";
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
  links: {
    tasks: {
      summary: taskSummaryStore(TaskStore),
      firstOpenTask: () => TaskStore.openTasks()[0] ?? null,
    },
  },
};
