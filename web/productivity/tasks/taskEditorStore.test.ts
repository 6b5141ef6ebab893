import { beforeEach, describe, expect, it } from "vitest";
import { createTaskEditorStore, type TaskEditorStoreApi } from "./taskEditorStore";
import { makeTask } from "./testTasks";

let taskEditor: TaskEditorStoreApi;

beforeEach(() => {
  taskEditor = createTaskEditorStore();
});

describe("TaskEditorStore", () => {
  it("opens no second new-task editor while one is open", () => {
    const day = new Date(2025, 4, 6);
    taskEditor.newTask(day);
    taskEditor.newTask(new Date(2025, 4, 7));
    expect(taskEditor.getState().editor).toEqual({ id: 1, mode: "new", defaultDate: day });
  });

  it("gives every opened editor a fresh number", () => {
    taskEditor.newTask();
    taskEditor.closeTaskEditor();
    expect(taskEditor.getState().editor).toBeNull();
    const b = makeTask({ id: "b", title: "b" });
    taskEditor.editTask(makeTask({ id: "a", title: "a" }));
    taskEditor.editTask(b);
    expect(taskEditor.getState().editor).toEqual({ id: 3, mode: "edit", task: b });
  });

  it("asks the task page for a new task by counting requests", () => {
    taskEditor.requestNewTask();
    taskEditor.requestNewTask();
    expect(taskEditor.getState().newTaskRequest).toBe(2);
  });
});
