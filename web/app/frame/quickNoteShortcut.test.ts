import { describe, expect, it, vi } from "vitest";
import { asCall } from "../../test/fakeCall";
import { fakeEvents } from "../../test/fakeEvents";
import type { QuickNoteShortcut as Shortcut } from "../../shared/settings/fields";
import { createQuickNoteShortcut } from "./quickNoteShortcut";

function harness({ held = [] as string[], setting = "Ctrl+Alt+N" as Shortcut } = {}) {
  const registered = new Set<string>();
  const events = fakeEvents();
  const call = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    const shortcut = String(args?.shortcut);
    if (command === "global_shortcut:register") {
      if (held.includes(shortcut)) throw "HotKey already registered";
      registered.add(shortcut);
    }
    if (command === "global_shortcut:unregister") registered.delete(shortcut);
    return null;
  });
  const state = { quickNoteShortcut: setting, shortcutBusy: false };
  const settings = {
    getState: () => state,
    setQuickNoteShortcut: vi.fn((shortcut: Shortcut) => void (state.quickNoteShortcut = shortcut)),
    setShortcutBusy: vi.fn((busy: boolean) => void (state.shortcutBusy = busy)),
  };
  const shortcut = createQuickNoteShortcut({
    call: asCall(call),
    on: events.on,
    isDesktop: true,
    settings,
  });
  const press = (payload: unknown) => events.fire("shortcut://pressed", payload);
  const opened = () => call.mock.calls.filter(([command]) => command === "quick_note_open").length;
  return { shortcut, registered, state, settings, press, opened };
}

describe("the quick-note shortcut", () => {
  it.each<[string, Shortcut, string[], boolean]>([
    ["another combination replaces the setting's", "Alt+Shift+N", ["Alt+Shift+N"], false],
    ["off leaves none", "off", [], false],
    ["one another program holds is marked busy", "Super+Alt+N", [], true],
  ])("%s", async (_case, chosen, held, busy) => {
    const h = harness({ held: ["Super+Alt+N"] });
    await h.shortcut.apply();
    expect([...h.registered]).toEqual(["Ctrl+Alt+N"]);
    await h.shortcut.choose(chosen);
    expect([...h.registered]).toEqual(held);
    expect(h.state).toEqual({ quickNoteShortcut: chosen, shortcutBusy: busy });
  });

  it("a busy mark goes away once a free combination is chosen", async () => {
    const h = harness({ held: ["Ctrl+Alt+N"] });
    await h.shortcut.apply();
    expect(h.state.shortcutBusy).toBe(true);
    await h.shortcut.choose("Ctrl+Shift+Space");
    expect(h.state.shortcutBusy).toBe(false);
  });

  it("opens the quick note on a press of the held combination only", async () => {
    const h = harness();
    await h.shortcut.apply();
    h.press({ shortcut: "Ctrl+Alt+N", state: "Released" });
    h.press({ shortcut: "Alt+Shift+N", state: "Pressed" });
    h.press("Ctrl+Alt+N");
    expect(h.opened()).toBe(0);
    h.press({ shortcut: "Ctrl+Alt+N", state: "Pressed" });
    expect(h.opened()).toBe(1);
  });

  it("two quick choices end with the second held", async () => {
    const h = harness();
    await h.shortcut.apply();
    const first = h.shortcut.choose("Alt+Shift+N");
    const second = h.shortcut.choose("Ctrl+Shift+Space");
    await Promise.all([first, second]);
    expect([...h.registered]).toEqual(["Ctrl+Shift+Space"]);
  });
});
