import { describe, expect, it, vi } from "vitest";
import { asCall } from "../../test/fakeCall";
import { fakeEvents } from "../../test/fakeEvents";
import { createFakeStore } from "../../test/fakeStore";
import type { TrayEntry } from "../../core/commands";
import type { Language } from "../../shared/texts/language";
import { buildTrayEntries, trayTooltip, type TrayFacts } from "./trayEntries";
import { createTraySync } from "./traySync";

const idle: TrayFacts = { language: "en", connected: false, focusPhase: "idle", remaining: 1500 };

const ids = (entries: TrayEntry[]) => entries.map((entry) => entry.id);
const label = (entries: TrayEntry[], id: string) => entries.find((entry) => entry.id === id)?.label;

describe("tray entries", () => {
  it("lists the menu in its order, the timer only while focus runs or is paused", () => {
    const base = ["open", "status", "sep1", "quicknote", "notes", "sep2", "focus", "habits", "device", "sep3", "support", "show", "quit"];
    expect(ids(buildTrayEntries(idle))).toEqual(base);
    const running = ids(buildTrayEntries({ ...idle, focusPhase: "running" }));
    expect(running).toEqual([...base.slice(0, 6), "timer", "togglefocus", ...base.slice(6)]);
    expect(ids(buildTrayEntries({ ...idle, focusPhase: "completed" }))).toEqual(base);
  });

  it.each<[string, Partial<TrayFacts>, Record<string, string>, string]>([
    ["idle, offline", {}, { status: "Not connected" }, "Qorvex — Device not connected"],
    ["idle, connected", { connected: true }, { status: "Connected" }, "Qorvex — Device connected"],
    ["running, the time rounded up", { focusPhase: "running", remaining: 1499.2 }, { timer: "25:00", togglefocus: "Pause focus" }, "Qorvex — Focus · 25:00 left"],
    ["paused", { focusPhase: "paused", remaining: 61 }, { timer: "01:01", togglefocus: "Resume focus" }, "Qorvex — Focus paused · 01:01"],
    ["in Russian", { language: "ru", connected: true }, { quicknote: "Быстрая заметка", status: "Подключено" }, "Qorvex — Устройство подключено"],
  ])("%s", (_case, change, labels, tooltip) => {
    const facts = { ...idle, ...change };
    const entries = buildTrayEntries(facts);
    for (const [id, text] of Object.entries(labels)) expect(label(entries, id)).toBe(text);
    expect(trayTooltip(facts)).toBe(tooltip);
    expect(entries.find((entry) => entry.id === "status")?.enabled).toBe(false);
  });
});

function harness({ failMenu = false } = {}) {
  const settings = createFakeStore({ language: "en" as Language });
  const connection = createFakeStore({ connectionState: "disconnected" });
  const focusStore = createFakeStore({ phase: "idle", remaining: 1500 });
  const focus = { ...focusStore, pause: vi.fn(), resume: vi.fn() };
  const events = fakeEvents();
  const call = vi.fn(async (command: string) => {
    if (failMenu && command === "tray_set_menu") throw "menu failed";
    return null;
  });
  const deps = {
    showMain: vi.fn(),
    navigate: vi.fn(),
    openSettings: vi.fn(),
    presentSupport: vi.fn(),
  };
  const sync = createTraySync({
    call: asCall(call),
    on: events.on,
    isDesktop: true,
    settings,
    connection: () => connection,
    focus,
    ...deps,
  });
  const commands = () => call.mock.calls.map(([command]) => command);
  const lastMenu = () => (call.mock.calls.filter(([command]) => command === "tray_set_menu").at(-1) as unknown[])[1] as { entries: TrayEntry[]; tooltip: string };
  const tick = (remaining: number) => focusStore.setState({ remaining });
  const click = (id: string) => events.fire("tray://action", id);
  return { sync, call, commands, lastMenu, settings, connection, focusStore, focus, tick, click, ...deps };
}

describe("keeping the tray in step", () => {
  it("rebuilds the menu only when the session starts, pauses, resumes or ends; each second only the timer and tooltip", () => {
    const h = harness();
    h.sync.start();
    h.focusStore.setState({ phase: "running", remaining: 1500 });
    h.tick(1499.4); // still the 25:00 second
    h.tick(1498.9);
    h.tick(1498.2); // still the 24:59 second
    h.tick(1497.5);
    h.focusStore.setState({ phase: "paused" });
    h.focusStore.setState({ phase: "running" });
    h.focusStore.setState({ phase: "completed", remaining: 0 });
    expect(h.commands()).toEqual([
      "tray_set_menu",
      "tray_set_menu",
      "tray_update_item",
      "tray_set_tooltip",
      "tray_update_item",
      "tray_set_tooltip",
      "tray_set_menu",
      "tray_set_menu",
      "tray_set_menu",
    ]);
    expect(h.call).toHaveBeenCalledWith("tray_update_item", { id: "timer", label: "24:59" });
  });

  it.each<[string, (h: ReturnType<typeof harness>) => void, string]>([
    ["the language", (h) => h.settings.setState({ language: "uz" }), "Tezkor qayd"],
    ["the connection", (h) => h.connection.setState({ connectionState: "connected" }), "Quick note"],
  ])("a change of %s rebuilds the menu", (_case, change, quickNote) => {
    const h = harness();
    h.sync.start();
    change(h);
    expect(h.commands()).toEqual(["tray_set_menu", "tray_set_menu"]);
    expect(label(h.lastMenu().entries, "quicknote")).toBe(quickNote);
  });

  it("a menu that failed is not sent again until the menu changes", async () => {
    const h = harness({ failMenu: true });
    h.sync.start();
    h.sync.sync();
    expect(h.commands()).toEqual(["tray_set_menu", "tray_set_tooltip"]);
  });
});

describe("tray clicks", () => {
  it.each<[string, string[]]>([
    ["open", ["show", "navigate today"]],
    ["show", ["show", "navigate today"]],
    ["notes", ["show", "navigate notes"]],
    ["focus", ["show", "navigate focus"]],
    ["habits", ["show", "navigate habits"]],
    ["device", ["show", "settings device"]],
    ["support", ["show", "support"]],
    ["quicknote", []],
    ["status", []],
    ["constructor", []],
  ])("%s", (id, expected) => {
    const h = harness();
    const seen: string[] = [];
    h.showMain.mockImplementation(() => seen.push("show"));
    h.navigate.mockImplementation((section: string) => seen.push(`navigate ${section}`));
    h.openSettings.mockImplementation((pane: string) => seen.push(`settings ${pane}`));
    h.presentSupport.mockImplementation(() => seen.push("support"));
    h.sync.start();
    h.click(id);
    expect(seen).toEqual(expected);
  });

  it("togglefocus pauses a running session and resumes a paused one, without showing the window", () => {
    const h = harness();
    h.sync.start();
    h.focusStore.setState({ phase: "running" });
    h.click("togglefocus");
    h.focusStore.setState({ phase: "paused" });
    h.click("togglefocus");
    expect([h.focus.pause.mock.calls.length, h.focus.resume.mock.calls.length, h.showMain.mock.calls.length]).toEqual([1, 1, 0]);
  });
});
