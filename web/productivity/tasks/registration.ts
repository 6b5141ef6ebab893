// The tasks in the main window: the day, task and calendar sections with their pages, the
// task editor, the task list that the start sequence loads and keeps on the current day, and
// the counts and first open task that the frame reads.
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
  pages: {
    today: () => import("./pages/TodayPage"),
    tasks: () => import("./pages/TasksPage"),
    calendar: () => import("./pages/CalendarPage"),
  },
  screens: { taskEditor: () => import("./editor/TaskEditor") },
  links: {
    tasks: {
      summary: taskSummaryStore(TaskStore),
      firstOpenTask: () => TaskStore.openTasks()[0] ?? null,
    },
  },
};
