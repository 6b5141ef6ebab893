// What the focus timer needs of the task store: the open tasks its page offers, the task a
// session starts on, and the credit of a completed one. The app hands it to the timer.
import type { FocusTasks } from "../../shared/feature/focusLinks";
import { mapStore } from "../../shared/feature/startServices";
import { selectOpenTasks, type TaskStoreApi } from "./taskStore";

export function focusTasks(store: TaskStoreApi): FocusTasks {
  return {
    open: mapStore(store, selectOpenTasks),
    markFocusStarted: (taskId) => store.markFocusStarted(taskId),
    recordCompletedFocus: (session, seconds) => store.recordCompletedFocus(session, seconds),
  };
}
