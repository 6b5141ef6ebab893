import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { NoteEditor } from "./NoteEditor";
import type { NoteConditions } from "./useNoteConditions";
import { makeNoteStore } from "./testNotes";

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
});

const ready: NoteConditions = { connected: true, updateHold: false, protocolVersion: 7, focusBusy: false, needsFirmware: false };

function openEditor(conditions: NoteConditions = ready) {
  const made = makeNoteStore();
  made.notes.openNewNoteEditor();
  const view = render(<NoteEditor notes={made.notes} conditions={conditions} />);
  const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  return { ...made, view, type };
}

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("the note editor's limits", () => {
  it.each([
    { length: 120, over: false, warning: null },
    { length: 150, over: true, warning: "Over 120 characters, the display uses a smaller font." },
    { length: 200, over: true, warning: "The display shows only the first 180 characters." },
  ])("a body of $length code points", ({ length, over, warning }) => {
    const { type } = openEditor();
    // Emoji take two UTF-16 units each: the count is of code points.
    type("Note text", "🙂".repeat(length));
    const count = screen.getByTestId("note-count");
    expect(count.textContent).toBe(`Characters: ${length}`);
    expect(count.classList.contains("over")).toBe(over);
    const status = screen.queryByRole("status");
    expect(status?.textContent ?? null).toBe(warning);
  });

  it("counts the compact limit on the normalised body", () => {
    const { type } = openEditor();
    type("Note text", `${"a".repeat(100)}${"\n".repeat(40)}${" ".repeat(30)}b`);
    expect(screen.getByTestId("note-count").classList.contains("over")).toBe(false);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("caps the title at 80 characters and saves only a note with text", () => {
    const { type, notes } = openEditor();
    expect((screen.getByLabelText("Title") as HTMLInputElement).maxLength).toBe(80);
    expect(button("Save").disabled).toBe(true);
    type("Note text", " \t ");
    expect(button("Save").disabled).toBe(true);
    type("Note text", "Back at 3");
    fireEvent.click(button("Save"));
    expect(notes.getState()).toMatchObject({ isEditorPresented: false, lastUserMessage: "notes.msg.saved" });
    expect(notes.getState().notes.map((note) => note.body)).toEqual(["Back at 3"]);
  });
});

describe("the contrast warning", () => {
  it("appears for colours that are hard to read and goes once the readable colour is applied", () => {
    const { notes } = openEditor();
    act(() => notes.updateDraft((draft) => ({ ...draft, body: "Hello", backgroundHex: "#D92D20", textHex: "#111111" })));
    fireEvent.click(screen.getByRole("button", { name: "Display preview" }));
    expect(screen.getByRole("alert").textContent).toContain("The text may be hard to read on this background.");
    fireEvent.click(button("Use a readable color"));
    expect(notes.getState().draft.textHex).toBe("#FFFFFF");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("is not shown for the default colours; red text on red brings it", () => {
    const { notes } = openEditor();
    act(() => notes.updateDraft((draft) => ({ ...draft, body: "Hello" })));
    fireEvent.click(screen.getByRole("button", { name: "Display preview" }));
    expect(screen.queryByRole("alert")).toBeNull();
    const [redBackground, redText] = screen.getAllByRole("radio", { name: "Red" });
    fireEvent.click(redBackground);
    fireEvent.click(redText);
    expect(redBackground.getAttribute("aria-checked")).toBe("true");
    expect(notes.getState().draft).toMatchObject({ backgroundHex: "#D92D20", textHex: "#D92D20" });
    expect(screen.getByRole("alert")).toBeTruthy();
  });
});

describe("the send button", () => {
  it.each([
    { name: "connected", conditions: ready, label: "Show on Qorvex", enabled: true },
    { name: "offline", conditions: { ...ready, connected: false }, label: "Device not connected", enabled: false },
    { name: "in focus", conditions: { ...ready, focusBusy: true }, label: "Focus in progress", enabled: false },
  ])("$name", ({ conditions, label, enabled }) => {
    const made = makeNoteStore();
    made.device.isConnected = conditions.connected;
    made.notes.openNewNoteEditor();
    made.notes.updateDraft((draft) => ({ ...draft, body: "Hello" }));
    render(<NoteEditor notes={made.notes} conditions={conditions} />);
    expect(button(label).disabled).toBe(!enabled);
  });
});

describe("the editor's keys", () => {
  it("Ctrl+Enter saves and shows the note, Ctrl+S saves and closes, and neither acts on an empty note", async () => {
    const { notes, device, type } = openEditor();
    const dialog = screen.getByRole("dialog");
    fireEvent.keyDown(dialog, { key: "s", ctrlKey: true });
    fireEvent.keyDown(dialog, { key: "Enter", ctrlKey: true });
    expect(notes.getState().notes).toEqual([]);
    expect(device.calls).toEqual([]);

    type("Note text", "On a call");
    await act(async () => {
      fireEvent.keyDown(dialog, { key: "Enter", ctrlKey: true });
    });
    expect(device.calls.map((call) => call.kind)).toEqual(["sync"]);
    expect(notes.getState().lastUserMessage).toBe("notes.msg.shown");

    type("Note text", "Off the call");
    fireEvent.keyDown(dialog, { key: "S", metaKey: true });
    expect(notes.getState().isEditorPresented).toBe(false);
    expect(notes.getState().notes.map((note) => note.body)).toEqual(["Off the call"]);
  });
});

describe("a press beside the editor", () => {
  const pressBackdrop = () => fireEvent.mouseDown(document.querySelector(".h-smoke")!);

  it.each([
    { name: "a new note with typed text stays open and keeps it", field: "Note text", text: "Back at 3", open: true },
    { name: "a new note with only a title stays open", field: "Title", text: "Standup", open: true },
    { name: "a new note with nothing typed closes", field: "Note text", text: "  ", open: false },
  ])("$name", ({ field, text, open }) => {
    const { type, notes } = openEditor();
    type(field, text);
    pressBackdrop();
    expect(notes.getState().isEditorPresented).toBe(open);
    if (open) expect((screen.getByLabelText(field) as HTMLInputElement).value).toBe(text);
  });

  it("closes a saved note only while it is unchanged", () => {
    const made = makeNoteStore();
    made.notes.updateDraft((note) => ({ ...note, body: "Lunch" }));
    const saved = made.notes.saveDraft()!;
    made.notes.editSaved(saved);
    const view = render(<NoteEditor notes={made.notes} conditions={ready} />);
    fireEvent.change(screen.getByLabelText("Note text"), { target: { value: "Lunch till 2" } });
    pressBackdrop();
    expect(made.notes.getState().isEditorPresented).toBe(true);
    fireEvent.change(screen.getByLabelText("Note text"), { target: { value: "Lunch" } });
    pressBackdrop();
    expect(made.notes.getState().isEditorPresented).toBe(false);
    view.unmount();
  });
});
