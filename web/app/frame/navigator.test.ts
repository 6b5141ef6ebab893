import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CELEBRATION_MS, createNavigator, type Navigator } from "./navigator";
import { createUiStore, type UiState } from "./uiStore";
import type { Store } from "../../shared/kit/store";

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
});
