import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { newEmptyNote, type Note } from "../notes/note";
import { translate } from "../texts/textTable";
import {
  canSendQuickNote,
  OFFLINE_CONTEXT,
  quickNoteSendState,
  readToMain,
  readToWindow,
  type QuickNoteContext,
} from "./channel";
import { QuickNoteEditor, type QuickNoteModel } from "./QuickNoteEditor";

const ready: QuickNoteContext = { ...OFFLINE_CONTEXT, connected: true, supportsNotes: true };
const note = (body: string, change: Partial<Note> = {}): Note => ({ ...newEmptyNote(0), body, ...change });

describe("send state", () => {
  it.each<[string, string, Partial<QuickNoteContext>, string, boolean]>([
    ["180 code points, ready", "ж".repeat(180), {}, "ready", true],
    ["181 code points", "ж".repeat(181), {}, "tooLong", false],
    ["181 after blanks are trimmed is 179", `  ${"a".repeat(179)}  `, {}, "ready", true],
    ["an update holds the device", "Hi", { updating: true }, "updating", false],
    ["focus runs", "Hi", { focusActive: true }, "focus", false],
    ["a device without note support", "Hi", { supportsNotes: false }, "firmware", false],
    ["the practice port without note support", "Hi", { supportsNotes: false, isMock: true }, "ready", false],
    ["offline", "Hi", { connected: false }, "offline", false],
    ["an empty draft", "  \n ", {}, "ready", false],
    ["the store is sending", "Hi", { isSending: true }, "ready", false],
    ["the store is restoring a note", "Hi", { isRestoring: true }, "ready", false],
  ])("%s", (_case, body, change, state, canSend) => {
    const context = { ...ready, ...change };
    expect(quickNoteSendState(note(body), context)).toBe(state);
    expect(canSendQuickNote(note(body), context)).toBe(canSend);
  });
});

describe("the channel reads what the other window sends", () => {
  it.each<[string, unknown, unknown]>([
    ["not an object", "hello", null],
    ["an unknown type", { type: "delete-all" }, null],
    ["a save without a usable id", { type: "save", id: "7", draft: {} }, null],
    ["a draft with fields of the wrong type", { type: "draft", draft: { body: 5, fontSize: "huge", id: "n1" } }, { type: "draft", draft: expect.objectContaining({ id: "n1", body: "", fontSize: "auto" }) }],
    ["open-main with a section", { type: "open-main", section: "notes" }, { type: "open-main", section: "notes" }],
  ])("to the main window: %s", (_case, payload, expected) => {
    expect(readToMain(payload)).toEqual(expected);
  });

  it.each<[string, unknown, unknown]>([
    ["a result whose ok is not true", { type: "result", id: 3, ok: "yes" }, { type: "result", id: 3, ok: false }],
    [
      "an environment with an unknown language and loose flags",
      { type: "environment", language: "de", dark: 1, context: { connected: "true", supportsNotes: true } },
      { type: "environment", language: "en", dark: false, material: true, context: { ...OFFLINE_CONTEXT, supportsNotes: true } },
    ],
  ])("to the window: %s", (_case, payload, expected) => {
    expect(readToWindow(payload, "en")).toEqual(expected);
  });
});

function model(change: Partial<QuickNoteModel> = {}): QuickNoteModel {
  return {
    language: "en",
    draft: note(""),
    context: ready,
    presented: 1,
    setBody: vi.fn(),
    applyStyle: vi.fn(),
    save: vi.fn(async () => true),
    send: vi.fn(async () => true),
    close: vi.fn(),
    ...change,
  };
}

const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });
const status = () => document.querySelector(".quick-status")!;

describe("the quick-note editor", () => {
  it("a body of 181 code points: too long, no sending, saving still possible, the count shown", () => {
    render(<QuickNoteEditor model={model({ draft: note("ж".repeat(181)) })} />);
    expect(status().textContent).toBe(translate("en", "quick.tooLong"));
    expect(button("Send to display").disabled).toBe(true);
    expect(button("Save").disabled).toBe(false);
    expect(document.querySelector(".quick-count")?.textContent).toBe("181");
  });

  it.each<[string, Partial<QuickNoteContext>, string]>([
    ["ready", {}, "quick.ready"],
    ["a device without note support", { supportsNotes: false }, "quick.firmware"],
    ["offline", { connected: false }, "quick.offline"],
  ])("status %s", (_case, change, key) => {
    render(<QuickNoteEditor model={model({ draft: note("Hi"), context: { ...ready, ...change } })} />);
    expect(status().textContent).toBe(translate("en", key));
  });

  it("keys: Escape closes, Ctrl+S saves and closes on success, Ctrl+Enter sends", async () => {
    const m = model({ draft: note("Hi") });
    render(<QuickNoteEditor model={m} />);
    const area = screen.getByRole("textbox");
    await act(async () => {
      fireEvent.keyDown(area, { key: "s", ctrlKey: true });
    });
    expect(m.save).toHaveBeenCalledTimes(1);
    await act(async () => {
      fireEvent.keyDown(area, { key: "Enter", ctrlKey: true });
    });
    expect(m.send).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(area, { key: "Escape" });
    expect(m.close).toHaveBeenCalledTimes(3);
  });

  it("a failed save shows why and stays open; a late outcome takes the error away", async () => {
    const m = model({ draft: note("Hi"), save: vi.fn(async () => false) });
    const { rerender } = render(<QuickNoteEditor model={m} />);
    await act(async () => {
      fireEvent.click(button("Save"));
    });
    expect(status().classList.contains("error")).toBe(true);
    expect(status().textContent).toBe(translate("en", "quick.saveFailed"));
    expect(m.close).not.toHaveBeenCalled();
    rerender(<QuickNoteEditor model={{ ...m, settled: 1 }} />);
    expect(status().classList.contains("error")).toBe(false);
  });

  it.each<[string, "save" | "send", string]>([
    ["a save", "save", "quick.saveFailed"],
    ["a send", "send", "quick.failed"],
  ])("%s that throws shows as failed and stays open, ready to try again", async (_case, kind, key) => {
    const m = model({ draft: note("Hi"), [kind]: vi.fn(async () => Promise.reject(new Error("gone"))) });
    render(<QuickNoteEditor model={m} />);
    await act(async () => {
      fireEvent.click(button(kind === "save" ? "Save" : "Send to display"));
    });
    expect(status().textContent).toBe(translate("en", key));
    expect(m.close).not.toHaveBeenCalled();
    expect(button("Send to display").disabled).toBe(false);
  });

  it("a swatch applies its style and shows as chosen by its colour, whatever the case", () => {
    const m = model({ draft: note("Hi", { backgroundHex: "#1e2a5a" }) });
    render(<QuickNoteEditor model={m} />);
    expect(document.querySelector(".quick-swatch.selected")?.getAttribute("aria-label")).toBe("Blue");
    fireEvent.click(button("Red"));
    expect(m.applyStyle).toHaveBeenCalledWith(expect.objectContaining({ backgroundHex: "#D92D20", fontSize: "extraLarge" }));
  });
});
