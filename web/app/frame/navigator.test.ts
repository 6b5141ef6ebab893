import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CELEBRATION_MS, createNavigator, type Navigator } from "./navigator";
import { createUiStore, type UiState } from "./uiStore";
import type { Store } from "../../shared/kit";

let ui: Store<UiState>;
let navigator: Navigator;

beforeEach(() => {
  vi.useFakeTimers();
  ui = createUiStore();
  navigator = createNavigator(ui);
});

afterEach(() => vi.useRealTimers());

describe("Navigator", () => {
  it("starts on today with the general settings pane", () => {
    expect(ui.getState()).toMatchObject({ section: "today", settingsPane: "general", settingsRequest: 0 });
  });

  it.each([
    ["tasks", "tasks"],
    ["statistics", "statistics"],
    ["device", "today"],
    ["", "today"],
  ])("navigate(%j) shows %s", (target, shown) => {
    navigator.navigate(target as never);
    expect(ui.getState().section).toBe(shown);
  });

  it("counts every settings request, also one for the pane already open", () => {
    navigator.openSettings("device");
    navigator.openSettings("device");
    expect(ui.getState()).toMatchObject({ section: "settings", settingsPane: "device", settingsRequest: 2 });
  });

  it("opens no second new-task editor while one is open", () => {
    const day = new Date(2025, 4, 6);
    navigator.newTask(day);
    navigator.newTask(new Date(2025, 4, 7));
    expect(ui.getState().taskEditor).toEqual({ id: 1, mode: "new", defaultDate: day });
  });

  it("gives every opened editor a fresh number", () => {
    navigator.newTask();
    navigator.closeTaskEditor();
    expect(ui.getState().taskEditor).toBeNull();
    navigator.editTask({ title: "a" });
    navigator.editTask({ title: "b" });
    expect(ui.getState().taskEditor).toEqual({ id: 3, mode: "edit", task: { title: "b" } });
  });

  it("asks the task page for a new task by counting requests", () => {
    navigator.requestNewTask();
    navigator.requestNewTask();
    expect(ui.getState().newTaskRequest).toBe(2);
  });

  it("keeps the confetti for the whole time after the last of two celebrations", () => {
    navigator.celebrate();
    vi.advanceTimersByTime(2000);
    navigator.celebrate();
    expect(ui.getState()).toMatchObject({ celebration: 2, showsCelebration: true });
    vi.advanceTimersByTime(CELEBRATION_MS - 1);
    expect(ui.getState().showsCelebration).toBe(true);
    vi.advanceTimersByTime(1);
    expect(ui.getState()).toMatchObject({ celebration: 2, showsCelebration: false });
  });

  it("opens and closes the moments of a snapshot", () => {
    const snapshot = { week: 1 };
    navigator.openMoments(snapshot);
    expect(ui.getState().moments).toBe(snapshot);
    navigator.closeMoments();
    expect(ui.getState().moments).toBeNull();
  });
});
