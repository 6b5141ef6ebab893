import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { createStore } from "../../shared/kit/store";
import { emptyLinks, FrameLinkStore, linkFrame, type ConnectionState } from "../../shared/feature/frameLinks";
import { Sidebar } from "./Sidebar";
import { initialUiState, UiStore } from "./uiStore";

beforeAll(() => {
  // jsdom has no pointer events; a mouse event carries everything the handle reads.
  if (typeof window.PointerEvent !== "function") {
    window.PointerEvent = class extends MouseEvent {} as unknown as typeof PointerEvent;
  }
});

beforeEach(() => {
  UiStore.setState(initialUiState(), true);
  FrameLinkStore.setState(emptyLinks(), true);
  SettingsStore.setState({ language: "en", sidebarMode: "expanded", sidebarWidth: 236 });
});

function sidebar(): HTMLElement {
  return document.querySelector<HTMLElement>("aside.sidebar")!;
}

function handle(): HTMLElement {
  return document.querySelector<HTMLElement>(".resize-handle")!;
}

describe("navigation", () => {
  it("lists the sections in their groups and marks the shown one", () => {
    render(<Sidebar />);
    const rows = screen.getAllByRole("button").filter((button) => button.classList.contains("nav-row"));
    expect(rows.map((row) => row.textContent)).toEqual([
      "Today",
      "Tasks",
      "Calendar",
      "Focus",
      "Habits",
      "Notes",
      "Statistics",
      "Settings",
      "Support",
    ]);
    expect(screen.getByRole("button", { current: "page" }).textContent).toBe("Today");
    expect([...document.querySelectorAll(".nav-group-title")].map((title) => title.textContent)).toEqual([
      "Planning",
      "Rhythm",
    ]);
  });

  it("navigates on a click and the support row opens support without being selected", () => {
    render(<Sidebar />);
    fireEvent.click(screen.getByRole("button", { name: "Habits" }));
    expect(UiStore.getState().section).toBe("habits");
    fireEvent.click(screen.getByRole("button", { name: "Support" }));
    expect(FrameLinkStore.getState().support.state.getState().isPresented).toBe(true);
    expect(screen.getByRole("button", { current: "page" }).textContent).toBe("Habits");
  });

  it("shows the task counts as subtitles, and none while the tasks failed to load", () => {
    const summary = createStore(() => ({ loadError: false, openToday: 3, active: 7, scheduledToday: 2 }));
    linkFrame({ tasks: { summary, firstOpenTask: () => null } });
    render(<Sidebar />);
    const subtitles = () => [...document.querySelectorAll(".nav-subtitle")].map((element) => element.textContent);
    expect(subtitles()).toEqual(["3 left", "7 active", "2 planned"]);
    expect(document.querySelectorAll(".nav-row.tall")).toHaveLength(3);
    act(() => summary.setState({ loadError: true }));
    expect(subtitles()).toEqual([]);
  });

  it("draws only icons when compact, with the labels as tooltips", () => {
    SettingsStore.setState({ sidebarMode: "compact" });
    render(<Sidebar />);
    expect(sidebar().className).toBe("sidebar compact");
    expect(sidebar().style.width).toBe("86px");
    expect(document.querySelector(".brand-name")).toBeNull();
    expect(document.querySelectorAll(".nav-label")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Calendar" }).getAttribute("data-tip")).toBe("Calendar");
    fireEvent.click(screen.getByRole("button", { name: "Expand sidebar" }));
    expect(SettingsStore.getState().sidebarMode).toBe("expanded");
  });

  it("marks new support replies with a dot", () => {
    const state = createStore(() => ({ unreadCount: 0, isPresented: false }));
    linkFrame({ support: { ...FrameLinkStore.getState().support, state } });
    render(<Sidebar />);
    expect(screen.queryByRole("img", { name: "New reply" })).toBeNull();
    act(() => state.setState({ unreadCount: 2 }));
    expect(screen.getByRole("img", { name: "New reply" })).toBeTruthy();
  });
});

describe("device button", () => {
  it("counts as not connected without a device link", () => {
    render(<Sidebar />);
    expect(screen.getByRole("button", { name: /Device/ }).getAttribute("data-tip")).toBe("Device: Not connected");
  });

  it.each<[ConnectionState, string, boolean]>([
    ["connected", "Connected", true],
    ["connecting", "Connecting...", false],
    ["reconnecting", "Connecting...", false],
    ["scanning", "Connecting...", false],
    ["error", "Connection error", false],
    ["disconnected", "Not connected", false],
  ])("%s reads %j", (connectionState, text, connected) => {
    linkFrame({
      device: { connection: createStore(() => ({ connectionState })), validateConnectionAfterWake: () => undefined },
    });
    render(<Sidebar />);
    const button = document.querySelector<HTMLElement>(".device-btn")!;
    expect(within(button).getByText(text)).toBeTruthy();
    expect(button.getAttribute("data-tip")).toBe(`Device: ${text}`);
    expect(button.querySelector(".h-icon")!.classList.contains("connected")).toBe(connected);
    fireEvent.click(button);
    expect(UiStore.getState()).toMatchObject({ section: "settings", settingsPane: "device", settingsRequest: 1 });
  });
});

describe("resizing", () => {
  function dragBy(from: number, to: number, release = true) {
    fireEvent.pointerDown(handle(), { clientX: from, button: 0 });
    fireEvent.pointerMove(window, { clientX: to });
    if (release) fireEvent.pointerUp(window, { clientX: to });
  }

  it("stops an expanded sidebar at 220 and keeps it expanded", () => {
    render(<Sidebar />);
    dragBy(236, 100, false);
    expect(sidebar().style.width).toBe("220px");
    expect(sidebar().className).toBe("sidebar resizing");
    expect(document.documentElement.style.cursor).toBe("col-resize");
    fireEvent.pointerUp(window);
    expect(SettingsStore.getState()).toMatchObject({ sidebarMode: "expanded", sidebarWidth: 220 });
    expect(document.documentElement.style.cursor).toBe("");
  });

  it("expands a compact sidebar dragged out to 250", () => {
    SettingsStore.setState({ sidebarMode: "compact", sidebarWidth: 300 });
    render(<Sidebar />);
    dragBy(86, 250);
    expect(SettingsStore.getState()).toMatchObject({ sidebarMode: "expanded", sidebarWidth: 250 });
    expect(sidebar().style.width).toBe("250px");
  });

  it("leaves a compact sidebar dragged to 150 compact, drawn compact meanwhile, and stores no width", () => {
    SettingsStore.setState({ sidebarMode: "compact", sidebarWidth: 300 });
    render(<Sidebar />);
    dragBy(86, 150, false);
    expect(sidebar().className).toBe("sidebar compact resizing");
    expect(sidebar().style.width).toBe("150px");
    fireEvent.pointerUp(window);
    expect(SettingsStore.getState()).toMatchObject({ sidebarMode: "compact", sidebarWidth: 300 });
  });

  it("switches between expanded and compact on a double click", () => {
    render(<Sidebar />);
    fireEvent.doubleClick(handle());
    expect(SettingsStore.getState().sidebarMode).toBe("compact");
  });
});

describe("the selection indicator", () => {
  // Layout reads are counted: the first render of the window must not lay it out.
  let reads = 0;
  let report: (() => void) | null = null;

  beforeEach(() => {
    reads = 0;
    report = null;
    vi.spyOn(HTMLElement.prototype, "offsetTop", "get").mockImplementation(function (this: HTMLElement) {
      reads += 1;
      const rows = [...document.querySelectorAll(".nav-row")];
      return rows.indexOf(this) * 40;
    });
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(36);
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(callback: () => void) {
          report = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const offset = () => document.querySelector<HTMLElement>(".nav-indicator")!.style.transform;

  it("is placed by an observer's report, never by laying the window out in a render", () => {
    render(<Sidebar />);
    expect(reads).toBe(0);
    act(() => report!());
    // Today is the first row: 0 + 36 / 2 - 8.
    expect(offset()).toBe("translateY(10px)");

    // The new selection is placed by the next observer's first report, after the layout.
    const readsBefore = reads;
    act(() => UiStore.setState({ section: "habits" }));
    expect(reads).toBe(readsBefore);
    expect(offset()).toBe("translateY(10px)");
    act(() => report!());
    // Habits is the fifth row: 4 * 40 + 10.
    expect(offset()).toBe("translateY(170px)");
  });
});
