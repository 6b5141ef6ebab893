import { beforeEach, describe, expect, it, vi } from "vitest";
import { emitLocal } from "../../core/bridge";
import { TOAST_ACTIVATED_EVENT } from "../../shared/notifier/notifier";
import { emptyLinks, FrameLinkStore, linkFrame } from "../../shared/feature/frameLinks";
import { frameStartServices } from "./frameStart";
import { initialUiState, UiStore } from "./uiStore";

const services = frameStartServices();
services.notificationRouting.start();
// A second start must not route every activation twice.
services.notificationRouting.start();

beforeEach(() => {
  UiStore.setState(initialUiState(), true);
  FrameLinkStore.setState(emptyLinks(), true);
});

describe("toast activations", () => {
  it("completes a habit from its toast button and stays where it is", () => {
    const completeHabit = vi.fn();
    linkFrame({ habits: { completeHabit } });
    UiStore.setState({ section: "notes" });
    emitLocal(TOAST_ACTIVATED_EVENT, { tag: "habit:walking", action: "habit-done:walking" });
    expect(completeHabit.mock.calls).toEqual([["walking"]]);
    expect(UiStore.getState().section).toBe("notes");
  });

  it.each([
    [{ tag: "focus", action: null }, { section: "focus" }],
    [{ tag: "habit:drink_water", action: null }, { section: "habits" }],
    [{ tag: "firmware-2.4.0", action: null }, { section: "settings", settingsPane: "device", settingsRequest: 1 }],
    [{ tag: "tray-hint", action: null }, { section: "today", settingsRequest: 0 }],
  ])("%j leads to %j", (activation, expected) => {
    emitLocal(TOAST_ACTIVATED_EVENT, activation);
    expect(UiStore.getState()).toMatchObject(expected);
  });
});

describe("keyboard panel", () => {
  it("opens the shortcuts dialog", () => {
    services.ui.openShortcuts();
    expect(UiStore.getState().shortcutsOpen).toBe(true);
  });
});
