import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { quickNoteContext } from "../../shared/quicknote/channel";
import { translate } from "../../shared/texts/textTable";
import type { Language } from "../../shared/texts/language";
import type { NoteOutcome } from "./noteContext";
import type { NoteStoreApi } from "./noteStore";
import { QuickNoteDialog } from "./QuickNoteModal";
import { makeNoteStore } from "./testNotes";

// The dialog as the main window shows it: the context follows the store's flags and the
// fake device's link.
function Live({ notes, language = "en" }: { notes: NoteStoreApi; language?: Language }) {
  const isSending = notes((state) => state.isSending);
  const isRestoringNote = notes((state) => state.isRestoringNote);
  const context = quickNoteContext({
    connectionState: "connected",
    updating: false,
    focusPhase: "idle",
    supportsNotes: notes.supportsNotes(),
    practice: false,
    notes: { isSending, isRestoringNote },
  });
  return <QuickNoteDialog notes={notes} context={context} language={language} />;
}

function opened(language: Language = "en") {
  const setup = makeNoteStore();
  render(<Live notes={setup.notes} language={language} />);
  act(() => setup.notes.openQuickNote());
  return setup;
}

const type = (text: string) => fireEvent.change(screen.getByRole("textbox"), { target: { value: text } });
const press = async (name: string) => {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name }));
  });
};
const dialog = () => document.querySelector(".h-dialog.bare");
const status = () => document.querySelector(".quick-status")!;

describe("the quick note in the main window", () => {
  it("shows only while the store presents it, 520 px wide, with the editor", () => {
    const { notes } = makeNoteStore();
    render(<Live notes={notes} />);
    expect(dialog()).toBeNull();
    act(() => notes.openQuickNote());
    expect((dialog() as HTMLElement).style.width).toBe("520px");
    expect(dialog()!.querySelector(".quick-note textarea")).not.toBeNull();
  });

  it("Send shows the typed note on the device, saves it once and closes", async () => {
    const { notes, device } = opened();
    type("Buy milk");
    expect(notes.getState().quickDraft.body).toBe("Buy milk");
    await press("Send to display");
    expect(device.calls.map((call) => call.kind)).toEqual(["sync"]);
    expect(notes.getState().notes.map((note) => note.body)).toEqual(["Buy milk"]);
    expect(notes.getState().pinnedNote?.body).toBe("Buy milk");
    expect(dialog()).toBeNull();
  });

  it("a send the device refuses shows as failed and stays open; trying again keeps one note", async () => {
    const { notes, device } = opened();
    device.outcome = { kind: "error", reason: "busy" };
    type("Back at 3");
    await press("Send to display");
    expect(status().textContent).toBe(translate("en", "quick.failed"));
    expect(dialog()).not.toBeNull();
    device.outcome = { kind: "success", id: "ok" };
    await press("Send to display");
    expect(dialog()).toBeNull();
    expect(notes.getState().notes.map((note) => note.body)).toEqual(["Back at 3"]);
  });

  it("while the note is on its way, Escape and a click outside keep the dialog; afterwards they close it", async () => {
    const { notes, device } = opened();
    let answer: (outcome: NoteOutcome) => void = () => undefined;
    device.pending = new Promise((resolve) => (answer = resolve));
    type("In a call");
    await press("Send to display");
    expect(notes.getState().isSending).toBe(true);
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
    fireEvent.mouseDown(document.querySelector(".h-smoke")!);
    expect(dialog()).not.toBeNull();
    device.pending = null;
    await act(async () => answer({ kind: "error", reason: "busy" }));
    fireEvent.mouseDown(document.querySelector(".h-smoke")!);
    expect(dialog()).toBeNull();
  });

  it.each<[string, () => void]>([
    ["Save", () => fireEvent.click(screen.getByRole("button", { name: "Save" }))],
    ["closing", () => fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" })],
  ])("%s keeps the typed text as a note, without the device", async (_case, finish) => {
    const { notes, device } = opened();
    type("Call Ann");
    await act(async () => finish());
    expect(dialog()).toBeNull();
    expect(notes.getState().notes.map((note) => note.body)).toEqual(["Call Ann"]);
    expect(device.calls).toEqual([]);
  });

  it.each<[Language, string]>([
    ["uz", translate("uz", "quick.title")],
    ["ru", translate("ru", "quick.title")],
  ])("speaks the chosen language: %s", (language, title) => {
    opened(language);
    expect(document.querySelector(".quick-title")?.textContent).toBe(title);
  });
});
