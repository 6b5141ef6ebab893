import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { createStore } from "../../shared/kit/store";
import { OverlayStore } from "../../shared/kit/overlayStore";
import { AppRoot } from "./AppRoot";
import { preloadFirstScreen } from "./firstScreen";
import { emptyLinks, FrameLinkStore, linkFrame } from "../../shared/feature/frameLinks";
import { Navigator } from "./navigator";
import type { FrameRegistry } from "./registry";
import type { TaskEditorProps } from "../../shared/feature/screens";
import { initialTaskEditorState, TaskEditorStore } from "../../productivity/tasks/taskEditorStore";
import { holdPages, initialUiState, showPages, UiStore } from "./uiStore";

beforeEach(() => {
  UiStore.setState(initialUiState(), true);
  TaskEditorStore.setState(initialTaskEditorState(), true);
  FrameLinkStore.setState(emptyLinks(), true);
  OverlayStore.setState({ menu: null, confirm: null });
  SettingsStore.setState({ language: "en", sidebarMode: "expanded", sidebarWidth: 236, quickNoteShortcut: "Ctrl+Alt+N" });
});

// The features the frame's menu acts on: the task list, notes and the focus timer.
function linkMenuFeatures(): void {
  linkFrame({
    tasks: {
      summary: createStore(() => ({ loadError: false, openToday: 0, active: 0, scheduledToday: 0 })),
      firstOpenTask: () => null,
    },
    notes: { openQuickNote: vi.fn(), clearNoteAndReturnToIdle: vi.fn(), isQuickNoteOpen: () => false },
    focus: { startFromTaskNavigation: vi.fn(), session: createStore(() => ({ underWay: false })) },
  });
}

function pageTitle(): string | null {
  return document.querySelector(".view h1")?.textContent ?? null;
}

describe("pages", () => {
  it.each([
    ["uz", "Bugun", "Sozlamalar"],
    ["en", "Today", "Settings"],
    ["ru", "Сегодня", "Настройки"],
  ] as const)("in %s shows each section's title until its page exists", (language, today, settings) => {
    SettingsStore.setState({ language });
    render(<AppRoot registry={{ sections: {} }} />);
    expect(pageTitle()).toBe(today);
    act(() => Navigator.navigate("settings"));
    expect(pageTitle()).toBe(settings);
    expect(document.documentElement.lang).toBe(language);
  });

  it("replays the entry animation on every change of section", () => {
    render(<AppRoot />);
    const before = document.querySelector(".view-enter");
    act(() => Navigator.navigate("notes"));
    expect(document.querySelector(".view-enter")).not.toBe(before);
  });

  it("loads a registered page on first visit", async () => {
    const registry: FrameRegistry = {
      sections: { habits: () => Promise.resolve({ default: () => <p>habit list</p> }) },
    };
    render(<AppRoot registry={registry} />);
    act(() => Navigator.navigate("habits"));
    expect(await screen.findByText("habit list")).toBeTruthy();
  });

  it("shows the placeholder when a page fails to load", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const registry: FrameRegistry = { sections: { notes: () => Promise.reject(new Error("chunk missing")) } };
    render(<AppRoot registry={registry} />);
    act(() => Navigator.navigate("notes"));
    await waitFor(() => expect(error).toHaveBeenCalled());
    expect(pageTitle()).toBe("Notes");
    expect(document.querySelector(".sidebar")).not.toBeNull();
    error.mockRestore();
  });
});

describe("before the stores of the journal's sources have started", () => {
  const registry: FrameRegistry = {
    sections: { today: () => Promise.resolve({ default: () => <p>today's tasks</p> }) },
    onboarding: () => Promise.resolve({ default: () => <p>welcome step</p> }),
  };

  // Drawn before the task list is read, a page or the onboarding would show none for a moment.
  it.each([
    ["the frame", true, "today's tasks"],
    ["onboarding", false, "welcome step"],
  ])("%s draws neither the page nor the onboarding, nor the task counts, until they have", async (_case, completed, content) => {
    linkFrame({ onboarding: { state: createStore(() => ({ onboardingCompleted: completed })) } });
    const summary = createStore(() => ({ loadError: false, openToday: 3, active: 7, scheduledToday: 2 }));
    linkFrame({ tasks: { summary, firstOpenTask: () => null } });
    holdPages();
    render(<AppRoot registry={registry} />);
    await act(() => preloadFirstScreen(registry));
    expect(screen.queryByText(content)).toBeNull();
    expect(document.querySelector(".sidebar") !== null).toBe(completed);
    expect(document.querySelectorAll(".nav-subtitle")).toHaveLength(0);
    act(() => showPages());
    expect(await screen.findByText(content)).toBeTruthy();
    if (completed) expect(document.querySelectorAll(".nav-subtitle")).toHaveLength(3);
  });
});

describe("the frame shown while the stores of the journal's sources start", () => {
  const disabledEntries = () => {
    fireEvent.click(screen.getByRole("button", { name: "Menu" }));
    const disabled = screen
      .getAllByRole("menuitem")
      .filter((item) => item.getAttribute("aria-disabled") === "true")
      .map((item) => item.querySelector(".label")!.textContent);
    act(() => OverlayStore.setState({ menu: null }));
    return disabled;
  };

  // The window is shown then: its page area says that the page is coming, in the person's
  // language, rather than stay blank.
  it.each([
    ["uz", "Yuklanmoqda..."],
    ["en", "Loading..."],
    ["ru", "Загрузка..."],
  ] as const)("in %s says that the page is coming, and draws it once they have", async (language, waiting) => {
    SettingsStore.setState({ language });
    const registry: FrameRegistry = { sections: { today: () => Promise.resolve({ default: () => <p>today's tasks</p> }) } };
    holdPages();
    render(<AppRoot registry={registry} />);
    await act(() => preloadFirstScreen(registry));
    expect(document.querySelector(".sidebar .nav-row")).not.toBeNull();
    expect(screen.getByRole("status").textContent).toBe(waiting);
    act(() => showPages());
    expect(await screen.findByText("today's tasks")).toBeTruthy();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("shows a new task and a focus start disabled in its menu until they have", () => {
    linkMenuFeatures();
    holdPages();
    render(<AppRoot />);
    expect(disabledEntries()).toEqual(["New task", "Start focus"]);
    act(() => showPages());
    expect(disabledEntries()).toEqual([]);
  });

  // An image element's load is an event for the page's renderer, the first it handles when it
  // comes in while the frame is drawn: the frame draws its pictures from its style sheets.
  it("holds no image element", () => {
    holdPages();
    render(<AppRoot registry={{ sections: {} }} />);
    expect(document.querySelector(".sidebar .brand-glyph")).not.toBeNull();
    expect(document.querySelectorAll("img")).toHaveLength(0);
  });
});

describe("onboarding", () => {
  const registry: FrameRegistry = {
    sections: {},
    onboarding: () => Promise.resolve({ default: () => <p>welcome step</p> }),
  };

  it("shows onboarding instead of the frame until it is complete", async () => {
    const state = createStore(() => ({ onboardingCompleted: false }));
    linkFrame({ onboarding: { state } });
    render(<AppRoot registry={registry} />);
    expect(await screen.findByText("welcome step")).toBeTruthy();
    expect(document.querySelector(".app")).toBeNull();
    act(() => state.setState({ onboardingCompleted: true }));
    expect(screen.queryByText("welcome step")).toBeNull();
    expect(document.querySelector(".app")).not.toBeNull();
  });

  it("shows the frame when the program has no onboarding", () => {
    render(<AppRoot registry={registry} />);
    expect(document.querySelector(".app")).not.toBeNull();
  });
});

describe("hosted screens", () => {
  it("mounts a fresh task editor for every opened editor and closes it", async () => {
    const mounted: number[] = [];
    function Editor({ editor, onClose }: TaskEditorProps) {
      mounted.push(editor.id);
      return <button onClick={onClose}>editor {editor.mode}</button>;
    }
    const registry: FrameRegistry = { sections: {}, taskEditor: () => Promise.resolve({ default: Editor }) };
    render(<AppRoot registry={registry} />);
    act(() => TaskEditorStore.newTask());
    fireEvent.click(await screen.findByText("editor new"));
    expect(TaskEditorStore.getState().editor).toBeNull();
    const task = { id: "t", title: "t", plannedDate: null, plannedTime: null, focusDurationSec: 1500, tag: "Study", priority: "normal", status: "open" };
    act(() => TaskEditorStore.editTask(task));
    expect(await screen.findByText("editor edit")).toBeTruthy();
    expect(new Set(mounted)).toEqual(new Set([1, 2]));
  });

  it("opens the support placeholder and closes it", () => {
    render(<AppRoot registry={{ sections: {} }} />);
    fireEvent.click(screen.getByRole("button", { name: "Support" }));
    const dialog = screen.getByRole("dialog", { name: "Support" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("frame", () => {
  it("offers to show a hidden sidebar", () => {
    SettingsStore.setState({ sidebarMode: "hidden" });
    render(<AppRoot />);
    expect(document.querySelector(".sidebar")).toBeNull();
    expect(document.querySelector(".app")!.className).toBe("app no-sidebar");
    fireEvent.click(screen.getByRole("button", { name: "Show sidebar" }));
    expect(SettingsStore.getState().sidebarMode).toBe("expanded");
  });

  it("dims the frame while the window has no focus", () => {
    render(<AppRoot />);
    act(() => {
      window.dispatchEvent(new Event("blur"));
    });
    expect(document.querySelector(".app")!.classList.contains("inactive")).toBe(true);
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(document.querySelector(".app")!.classList.contains("inactive")).toBe(false);
  });

  it("shows the confetti while celebrating", () => {
    // jsdom draws nothing; the canvas is all there is to see.
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    render(<AppRoot />);
    expect(document.querySelector("canvas.confetti")).toBeNull();
    act(() => UiStore.setState({ showsCelebration: true, celebration: 1 }));
    expect(document.querySelector("canvas.confetti")).not.toBeNull();
  });
});

describe("app menu", () => {
  function openMenu() {
    fireEvent.click(screen.getByRole("button", { name: "Menu" }));
    return screen.getAllByRole("menuitem");
  }

  it("lists the actions with their shortcuts, disabling those whose feature is missing", () => {
    render(<AppRoot />);
    const items = openMenu().map((item) => [
      item.querySelector(".label")!.textContent,
      item.querySelector(".shortcut")!.textContent,
      item.getAttribute("aria-disabled") === "true",
    ]);
    expect(items).toEqual([
      ["New task", "Ctrl+N", true],
      ["Quick note", "Ctrl+L", true],
      ["Start focus", "Ctrl+R", true],
      ["Clear display", "Ctrl+Shift+⌫", true],
      ["Toggle sidebar", "Ctrl+B", false],
      ["Keyboard shortcuts", "Ctrl+/", false],
      ["Support", "F1", false],
      ["Quit Qorvex", "Ctrl+Q", false],
    ]);
  });

  it("enables the entries of linked features", () => {
    linkMenuFeatures();
    render(<AppRoot />);
    expect(openMenu().filter((item) => item.getAttribute("aria-disabled") === "true")).toEqual([]);
  });

  it("opens the shortcuts dialog, listing the system-wide quick-note keys", () => {
    SettingsStore.setState({ quickNoteShortcut: "Super+Alt+N" });
    render(<AppRoot />);
    fireEvent.click(openMenu().find((item) => item.textContent?.startsWith("Keyboard shortcuts"))!);
    const dialog = screen.getByRole("dialog", { name: "Keyboard shortcuts" });
    const rows = [...dialog.querySelectorAll(".shortcut-row")].map((row) => [
      row.firstElementChild!.textContent,
      [...row.querySelectorAll(".keycap")].map((key) => key.getAttribute("aria-label")).join(" "),
    ]);
    expect(rows).toEqual([
      ["New task", "Ctrl N"],
      ["Quick note", "Ctrl L"],
      ["Quick note · Quick note shortcut", "Win Alt N"],
      ["Start focus", "Ctrl R"],
      ["Clear display", "Ctrl Shift Backspace"],
      ["Toggle sidebar", "Ctrl B"],
      ["Settings", "Ctrl ,"],
      ["Support", "F1"],
      ["Quit Qorvex", "Ctrl Q"],
    ]);
  });

  it("leaves the system-wide shortcut out of the dialog when it is off", () => {
    SettingsStore.setState({ quickNoteShortcut: "off" });
    UiStore.setState({ shortcutsOpen: true });
    render(<AppRoot />);
    expect(screen.getAllByText("Quick note")).toHaveLength(1);
    expect(screen.queryByText(/Quick note shortcut/)).toBeNull();
  });
});

describe("firmware notice", () => {
  it("shows only while an update is available, and leads to the device settings", () => {
    const notice = createStore(() => ({ stage: "upToDate", firmwareVersion: null as string | null }));
    render(<AppRoot />);
    expect(document.querySelector(".firmware-notice")).toBeNull();
    act(() => linkFrame({ firmware: { notice } }));
    expect(document.querySelector(".firmware-notice")).toBeNull();
    act(() => notice.setState({ stage: "updateAvailable" }));
    expect(screen.getByText("Firmware update is ready to install.")).toBeTruthy();
    act(() => notice.setState({ firmwareVersion: "2.4.0" }));
    fireEvent.click(screen.getByText("Firmware 2.4.0 is ready to install."));
    expect(UiStore.getState()).toMatchObject({ section: "settings", settingsPane: "device" });
  });
});

describe("the first screen", () => {
  const onboardingRegistry = (): FrameRegistry => ({
    sections: { today: () => Promise.resolve({ default: () => <p>today list</p> }) },
    onboarding: () => Promise.resolve({ default: () => <p>welcome step</p> }),
  });

  // The window is shown once the first render is drawn: a screen still loading then would
  // show an empty window.
  it.each([
    ["the onboarding while it is not complete", false, "welcome step"],
    ["the opening section's page once it is", true, "today list"],
  ])("is drawn by the first render when preloaded: %s", async (_, completed, text) => {
    const registry = onboardingRegistry();
    linkFrame({ onboarding: { state: createStore(() => ({ onboardingCompleted: completed })) } });
    await preloadFirstScreen(registry);
    render(<AppRoot registry={registry} />);
    expect(screen.queryByText(text)).not.toBeNull();
  });

  it("a screen whose code fails to load is left to its boundary", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const registry: FrameRegistry = { sections: { today: () => Promise.reject(new Error("chunk missing")) } };
    await expect(preloadFirstScreen(registry)).resolves.toBeUndefined();
    render(<AppRoot registry={registry} />);
    await waitFor(() => expect(error).toHaveBeenCalled());
    expect(pageTitle()).toBe("Today");
    error.mockRestore();
  });
});
