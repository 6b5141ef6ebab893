import { act, fireEvent, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import { createRoot } from "react-dom/client";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { TOOLTIP_DELAY_MS, TooltipHost } from "../../shared/kit/TooltipHost";
import { SettingsStore, translate as translateInSettings } from "../../shared/settings/settingsStore";
import { deviceStatusText } from "./NoteDeviceStatus";
import { listedNotes } from "./NoteLibrary";
import NotesPage, { NotesView } from "./NotesPage";
import { CONFIRMATION_SHOWN_MS } from "./noteStore";
import { noteTemplates } from "./noteTemplates";
import { makeNoteStore, savedNote } from "./testNotes";
import { deviceSession } from "../../device/public";
import { linkNoteDevice, NoteStore } from "./mainNoteStore";
import type { FirmwareInfo } from "../../device/testing";
import type { NoteConditions } from "./useNoteConditions";

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
});

const ready: NoteConditions = { connected: true, updateHold: false, protocolVersion: 7, focusBusy: false, needsFirmware: false };

describe("the library's list", () => {
  const saved = [
    savedNote("a", { title: "", body: "Lunch\nback at 2", updatedAt: 1 }),
    savedNote("b", { title: "Standup", body: "in room 4", isFavorite: true, updatedAt: 2 }),
    savedNote("c", { title: "Call", body: "Mum", updatedAt: 3 }),
  ];
  const templates = noteTemplates("en");

  it.each([
    { scope: "all", query: "", ids: ["b", "c", "a"] },
    { scope: "favorites", query: "", ids: ["b"] },
    { scope: "all", query: "  LUNCH ", ids: ["a"] },
    { scope: "all", query: "room", ids: ["b"] },
    { scope: "favorites", query: "mum", ids: [] },
    { scope: "templates", query: "busy", ids: [templates[0].id] },
  ] as const)("$scope with the query '$query'", ({ scope, query, ids }) => {
    expect(listedNotes(saved, templates, scope, query, "New note").map((note) => note.id)).toEqual(ids);
  });
});

describe("the device status line", () => {
  const state = { isRestoringNote: false, cacheNeedsRetry: false, cachedNoteCount: 0 };
  it.each([
    { conditions: { ...ready, connected: false, updateHold: true }, state, text: "Notes are saved on this PC" },
    { conditions: { ...ready, updateHold: true, focusBusy: true }, state, text: "Notes wait while Qorvex updates" },
    { conditions: { ...ready, focusBusy: true }, state: { ...state, isRestoringNote: true }, text: "During focus the display shows the timer" },
    { conditions: { ...ready, focusBusy: true, needsFirmware: true }, state, text: "During focus the display shows the timer" },
    { conditions: { ...ready, needsFirmware: true }, state: { ...state, cachedNoteCount: 3 }, text: "Notes need a firmware update." },
    { conditions: ready, state: { ...state, isRestoringNote: true, cacheNeedsRetry: true }, text: "Putting notes back on Qorvex..." },
    { conditions: ready, state: { ...state, cacheNeedsRetry: true, cachedNoteCount: 3 }, text: "Notes are not on Qorvex yet" },
    { conditions: ready, state: { ...state, cachedNoteCount: 3 }, text: "3 notes are on Qorvex" },
    { conditions: ready, state, text: "Qorvex is ready to show notes" },
  ])("$text", ({ conditions, state: notes, text }) => {
    expect(deviceStatusText(translateInSettings, conditions, notes)).toBe(text);
  });
});

// Rendering the whole page takes a few seconds on a busy machine.
const pageTimeoutMs = 20_000;

describe("the notes page", () => {
  it("selects the first note, and in a narrow window opens a chosen row's detail with a way back", () => {
    const { notes } = makeNoteStore({ stored: { notes: [savedNote("a", { title: "Alpha" }), savedNote("b", { title: "Beta", updatedAt: 500 })], pinnedNote: null } });
    render(<NotesView notes={notes} conditions={ready} />);
    expect(notes.getState().selectedSavedNoteID).toBe("b");
    expect(screen.getByText("2 notes")).toBeTruthy();
    fireEvent.click(screen.getByRole("option", { name: /Alpha/ }));
    expect(notes.getState().selectedSavedNoteID).toBe("a");
    expect(screen.getByRole("heading", { name: "Alpha" })).toBeTruthy();
    expect((screen.getByRole("button", { name: "Show on Qorvex" }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Notes" }));
    expect(screen.getAllByRole("option")).toHaveLength(2);
  }, pageTimeoutMs);

  it("draws only the rows near the top of a library of 1,000 notes, the selected one first", () => {
    const saved = Array.from({ length: 1000 }, (_, i) => savedNote(`n${i}`, { title: `Note ${i}`, updatedAt: 5000 - i }));
    const { notes } = makeNoteStore({ stored: { notes: saved, pinnedNote: null } });
    render(<NotesView notes={notes} conditions={ready} />);
    const rows = screen.getAllByRole("option");
    expect(rows.length).toBeLessThan(50);
    expect(rows[0].getAttribute("aria-selected")).toBe("true");
    expect(rows[0].textContent).toContain("Note 0");
  }, pageTimeoutMs);

  // Each visit pays for a drawing made as the page mounts.
  it.each([
    { name: "no notes", stored: [], chosen: null, drawings: ["mount"], shown: "No notes yet" },
    { name: "its first note shown", stored: [savedNote("a", { title: "Alpha" })], chosen: "a", drawings: ["mount"], shown: "Alpha" },
  ])("with $name is drawn as it mounts only", ({ stored, chosen, drawings, shown }) => {
    const { notes } = makeNoteStore({ stored: { notes: stored, pinnedNote: null } });
    // the window's layout is known from a visit before
    render(<NotesView notes={notes} conditions={ready} />).unmount();
    const draft = notes.getState().draft;
    const drawn = vi.fn();
    render(
      <Profiler id="notes" onRender={(_, phase) => drawn(phase)}>
        <NotesView notes={notes} conditions={ready} />
      </Profiler>,
    );
    expect(drawn.mock.calls.map(([phase]) => phase)).toEqual(drawings);
    expect(notes.getState()).toMatchObject({ selectedSavedNoteID: chosen, selectedTemplateID: null, draft });
    expect(screen.getAllByText(shown).length).toBeGreaterThan(0);
  }, pageTimeoutMs);

  // Drawn ahead of its visit in a root outside the document, with its effects mounted: there
  // the page has no width and no one sees its selection.
  it("drawn outside the document leaves the selection and the window's layout as they were", () => {
    // a wide window: the page's surface is 900 pixels wide while it is in the document
    const measured = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return new DOMRect(0, 0, this.isConnected && this.classList.contains("notes-page") ? 900 : 0, 0);
    });
    try {
      const { notes } = makeNoteStore({ stored: { notes: [savedNote("a", { title: "Alpha" }), savedNote("b", { title: "Beta", updatedAt: 500 })], pinnedNote: null } });
      render(<NotesView notes={notes} conditions={ready} />).unmount();
      notes.newNote();
      const before = notes.getState();
      const root = createRoot(document.createElement("div"));
      act(() => root.render(<NotesView notes={notes} conditions={ready} />));
      act(() => root.unmount());
      expect(notes.getState()).toMatchObject({ selectedSavedNoteID: null, selectedTemplateID: null, draft: before.draft });
      // a visit then draws the wide layout it last showed, once
      notes.selectSaved(notes.getState().notes.find((note) => note.id === "b")!);
      const drawn = vi.fn();
      render(
        <Profiler id="notes" onRender={(_, phase) => drawn(phase)}>
          <NotesView notes={notes} conditions={ready} />
        </Profiler>,
      );
      expect(drawn.mock.calls.map(([phase]) => phase)).toEqual(["mount"]);
      expect(document.querySelector(".notes-split")).not.toBeNull();
      expect(notes.getState().selectedSavedNoteID).toBe("b");
    } finally {
      measured.mockRestore();
    }
  }, pageTimeoutMs);

  it("keeps the confirmation of a deletion while it selects the next note", () => {
    const { notes } = makeNoteStore({ stored: { notes: [savedNote("a"), savedNote("b")], pinnedNote: null } });
    render(<NotesView notes={notes} conditions={ready} />);
    const selected = notes.getState().notes.find((note) => note.id === notes.getState().selectedSavedNoteID)!;
    act(() => notes.delete(selected));
    expect(screen.getByText("Note deleted.")).toBeTruthy();
    expect(notes.getState().selectedSavedNoteID).not.toBeNull();
  }, pageTimeoutMs);
});

describe("the notes page with a connected device", () => {
  const connectedWith = (protocolVersion: number) =>
    act(() =>
      deviceSession.store.setState((state) => ({
        snapshot: { ...state.snapshot, connectionState: "connected", firmwareInfo: { protocolVersion } as FirmwareInfo },
      })),
    );

  it.each([
    { version: 3, status: "Notes need a firmware update.", enabled: false, tip: "Notes need a firmware update." },
    { version: 7, status: "Qorvex is ready to show notes", enabled: true, tip: "Show this note full screen on the Qorvex display" },
  ])("of protocol $version says '$status'", ({ version, status, enabled, tip }) => {
    linkNoteDevice(deviceSession);
    NoteStore.setState({ notes: [savedNote("a", { title: "Lunch", body: "Back at 2" })] });
    connectedWith(version);
    render(<NotesPage />);
    expect(screen.getByText(status)).toBeTruthy();
    // The test's page is narrow: the detail opens from its row.
    fireEvent.click(screen.getByRole("option", { name: /Lunch/ }));
    const show = screen.getByRole("button", { name: "Show on Qorvex" }) as HTMLButtonElement;
    expect(show.disabled).toBe(!enabled);
    expect(show.getAttribute("data-tip")).toBe(tip);
  }, pageTimeoutMs);
});

describe("the show button while it is off", () => {
  // The engine sends a disabled button no pointer events: what the pointer rests on is the
  // element around it, which must carry the reason.
  it.each([
    { name: "offline", conditions: { ...ready, connected: false }, device: { isConnected: false }, tip: "Device not connected" },
    { name: "in focus", conditions: { ...ready, focusBusy: true }, device: {}, tip: "Available after focus ends" },
    { name: "during an update", conditions: { ...ready, updateHold: true }, device: { hold: true }, tip: "Notes wait while Qorvex updates" },
    { name: "on old firmware", conditions: { ...ready, needsFirmware: true }, device: { version: 3 }, tip: "Notes need a firmware update." },
  ])("tells why when the pointer rests on it $name", ({ conditions, device, tip }) => {
    vi.useFakeTimers();
    try {
      const made = makeNoteStore({ stored: { notes: [savedNote("a", { title: "Lunch", body: "Back at 2" })], pinnedNote: null } });
      Object.assign(made.device, device);
      render(
        <>
          <NotesView notes={made.notes} conditions={conditions} />
          <TooltipHost />
        </>,
      );
      fireEvent.click(screen.getByRole("option", { name: /Lunch/ }));
      const show = screen.getByRole("button", { name: "Show on Qorvex" }) as HTMLButtonElement;
      expect(show.disabled).toBe(true);
      fireEvent.mouseOver(show.parentElement!);
      act(() => void vi.advanceTimersByTime(TOOLTIP_DELAY_MS));
      expect(screen.getByRole("tooltip").textContent).toBe(tip);
    } finally {
      vi.useRealTimers();
    }
  }, pageTimeoutMs);
});

describe("the confirmation banner", () => {
  it("speaks the language the window shows now, and leaves a little later", async () => {
    vi.useFakeTimers();
    try {
      const { notes } = makeNoteStore({ stored: { notes: [savedNote("a", { title: "Lunch", body: "Back at 2" })], pinnedNote: null } });
      render(<NotesView notes={notes} conditions={ready} />);
      fireEvent.click(screen.getByRole("option", { name: /Lunch/ }));
      await act(() => notes.sendSelectedNote());
      expect(screen.getByText("Shown on the Qorvex display.")).toBeTruthy();
      act(() => SettingsStore.setState({ language: "ru" }));
      expect(screen.getByText("Показано на дисплее Qorvex.")).toBeTruthy();
      act(() => void vi.advanceTimersByTime(CONFIRMATION_SHOWN_MS - 1));
      expect(screen.queryByText("Показано на дисплее Qorvex.")).not.toBeNull();
      act(() => void vi.advanceTimersByTime(1));
      expect(screen.queryByText("Показано на дисплее Qorvex.")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  }, pageTimeoutMs);
});
