import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeStartServices, type FakeStartServices } from "../../test/fakeStartServices";
import { holdKeyHandling, installKeyHandling } from "./keys";

let fake: FakeStartServices;
let uninstall: () => void;

beforeEach(() => {
  document.body.innerHTML = '<input id="field" /><p class="selectable" id="text">t</p><p id="plain">p</p>';
  fake = fakeStartServices({ onboardingCompleted: true, currentStep: "complete" });
  uninstall = installKeyHandling(fake.services);
});

afterEach(() => uninstall());

// Presses the keys on the page; true when the page's default action was suppressed.
function press(key: string, modifiers: KeyboardEventInit = {}): boolean {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...modifiers });
  document.body.dispatchEvent(event);
  return event.defaultPrevented;
}

const ctrl = { ctrlKey: true };

describe("keys", () => {
  it.each([
    ["F5", {}],
    ["R", { ctrlKey: true, shiftKey: true }],
    ["p", ctrl],
    ["f", ctrl],
    ["g", ctrl],
    ["u", ctrl],
    ["j", { metaKey: true }],
  ])("swallows the browser's %s even before onboarding is complete", (key, modifiers) => {
    fake.stores.onboarding.setState({ onboardingCompleted: false, currentStep: "welcome" });
    expect(press(key, modifiers)).toBe(true);
    expect(fake.order).toEqual([]);
  });

  it.each([
    ["F1", {}, "shellActions.support"],
    ["q", ctrl, "shellActions.quit"],
    ["n", ctrl, "shellActions.newTask"],
    ["N", { metaKey: true }, "shellActions.newTask"],
    ["l", ctrl, "shellActions.quickNote"],
    ["r", ctrl, "shellActions.startFocus"],
    ["b", ctrl, "shellActions.toggleSidebar"],
    [",", ctrl, "navigator.navigate"],
    ["/", ctrl, "ui.openShortcuts"],
    ["?", { ctrlKey: true, shiftKey: true }, "ui.openShortcuts"],
    ["Backspace", { ctrlKey: true, shiftKey: true }, "shellActions.clearDisplay"],
  ])("%s runs %s", (key, modifiers, action) => {
    expect(press(key, modifiers)).toBe(true);
    expect(fake.order).toEqual([action]);
  });

  it("goes to the settings page with Ctrl+,", () => {
    press(",", ctrl);
    expect(fake.spy("navigator.navigate")).toHaveBeenCalledWith("settings");
  });

  it.each([
    ["n", ctrl],
    ["F1", {}],
    ["Backspace", ctrl],
    ["x", ctrl],
  ])("leaves %s alone before onboarding is complete or when it is no shortcut", (key, modifiers) => {
    fake.stores.onboarding.setState({ onboardingCompleted: false, currentStep: "habits" });
    expect(press(key, modifiers)).toBe(false);
    expect(fake.order).toEqual([]);
  });

  it("lets only F1 and Ctrl+Q through while a modal dialog is open", () => {
    const backdrop = document.createElement("div");
    backdrop.className = "h-smoke";
    document.body.append(backdrop);
    expect(press("n", ctrl)).toBe(false);
    expect(press("b", ctrl)).toBe(false);
    expect(press("q", ctrl)).toBe(true);
    expect(press("F1")).toBe(true);
    expect(fake.order).toEqual(["shellActions.quit", "shellActions.support"]);
  });
});

describe("keys pressed before the stores have started", () => {
  // Replaces the handling of the other cases with one not yet released.
  function held() {
    uninstall();
    const handling = holdKeyHandling();
    uninstall = () => handling.remove();
    return handling;
  }

  it("keeps the shortcuts, runs them in their order once released, and leaves other keys alone", () => {
    const handling = held();
    expect(press("n", ctrl)).toBe(true);
    expect(press("F5")).toBe(true);
    expect(press("x", ctrl)).toBe(false);
    expect(press("b", ctrl)).toBe(true);
    expect(fake.order).toEqual([]);
    handling.release(fake.services);
    expect(fake.order).toEqual(["shellActions.newTask", "shellActions.toggleSidebar"]);
    expect(press("r", ctrl)).toBe(true);
    expect(fake.order).toEqual(["shellActions.newTask", "shellActions.toggleSidebar", "shellActions.startFocus"]);
  });

  it("drops a kept shortcut that onboarding, not complete by the release, does not allow", () => {
    const handling = held();
    press("n", ctrl);
    fake.stores.onboarding.setState({ onboardingCompleted: false, currentStep: "welcome" });
    handling.release(fake.services);
    expect(fake.order).toEqual([]);
  });
});

describe("pointer", () => {
  function contextMenuOn(id: string): boolean {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById(id)!.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it.each([
    ["field", false],
    ["text", false],
    ["plain", true],
  ])("the context menu on #%s is suppressed: %s", (id, suppressed) => {
    expect(contextMenuOn(id)).toBe(suppressed);
  });

  it.each(["dragover", "drop"])("refuses %s everywhere, inputs included", (type) => {
    const event = new Event(type, { bubbles: true, cancelable: true });
    document.getElementById("field")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});
