// The counts the frame shows beside the task sections, kept in a store of their own that
// changes only when a count does, so a reader sees the same object while nothing changed.
import type { TaskSummary } from "../../shared/feature/frameLinks";
import type { ObservableStore } from "../../shared/feature/startServices";
import { createStore, shallowEqual, type Store } from "../../shared/kit/store";
import { tasksOfDay } from "./taskSnapshot";
import type { TaskState } from "./taskStore";

export function summarizeTasks(state: TaskState): TaskSummary {
  const { snapshot } = state;
  return {
    loadError: state.loadError !== null,
    openToday: snapshot.today.length,
    active: snapshot.active.length,
    scheduledToday: tasksOfDay(snapshot, snapshot.day).length,
  };
}

export function taskSummaryStore(tasks: ObservableStore<TaskState>): Store<TaskSummary> {
  const summary = createStore<TaskSummary>(() => summarizeTasks(tasks.getState()));
  tasks.subscribe((state) => {
    const next = summarizeTasks(state);
    if (!shallowEqual(next, summary.getState())) summary.setState(next, true);
  });
  return summary;
}
