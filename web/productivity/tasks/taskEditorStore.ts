// Which task editor is open, and the requests for a new task that the task pages answer
// with their own new-task entry. It lives as long as the page and is never saved.
import { createStore, type Store } from "../../shared/kit/store";
import type { EditedTask, TaskEditorRequest } from "../../shared/feature/screens";

export interface TaskEditorState {
  editor: TaskEditorRequest | null;
  // Grows with each request to start a new task on the current page.
  newTaskRequest: number;
}

export interface TaskEditorActions {
  // Opens the editor for a new task unless an editor is already open.
  newTask(defaultDate?: Date): void;
  // Asks the current task page to open its own new-task entry.
  requestNewTask(): void;
  editTask(task: EditedTask): void;
  closeTaskEditor(): void;
}

export function initialTaskEditorState(): TaskEditorState {
  return { editor: null, newTaskRequest: 0 };
}

export type TaskEditorStoreApi = Store<TaskEditorState> & TaskEditorActions;

export function createTaskEditorStore(): TaskEditorStoreApi {
  const store = createStore<TaskEditorState>(initialTaskEditorState);
  let editorNumber = 0;
  const actions: TaskEditorActions = {
    newTask(defaultDate = new Date()) {
      if (store.getState().editor) return;
      editorNumber += 1;
      store.setState({ editor: { id: editorNumber, mode: "new", defaultDate } });
    },
    requestNewTask() {
      store.setState((state) => ({ newTaskRequest: state.newTaskRequest + 1 }));
    },
    editTask(task) {
      editorNumber += 1;
      store.setState({ editor: { id: editorNumber, mode: "edit", task } });
    },
    closeTaskEditor() {
      store.setState({ editor: null });
    },
  };
  return Object.assign(store, actions);
}

// The main window's task editor.
export const TaskEditorStore: TaskEditorStoreApi = createTaskEditorStore();
