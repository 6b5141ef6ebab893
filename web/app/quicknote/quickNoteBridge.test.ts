import { describe, expect, it, vi } from "vitest";
import { createFakeStore } from "../../test/fakeStore";
import { fakeEvents } from "../../test/fakeEvents";
import { isNoteEmpty, newEmptyNote, type Note } from "../../shared/notes/note";
import type { QuickNoteHost } from "../../shared/quicknote/channel";
import type { Language } from "../../shared/texts/language";
import { createQuickNoteBridge } from "./quickNoteBridge";

// A note store as far as the quick note sees it: a save with an unknown id adds a note under
// a new id, one with a known id replaces that note.
function fakeNoteStore({ showWorks = true } = {}) {
  const notes: Note[] = [];
  const state = createFakeStore({ quickDraft: newEmptyNote(), isSending: false, isRestoringNote: false, lastSentAt: null as number | null });
  const saveNote = (note: Note): Note | null => {
    if (isNoteEmpty(note)) return null;
    const index = notes.findIndex((existing) => existing.id === note.id);
    if (index >= 0) {
      notes[index] = { ...note };
      return notes[index];
    }
    const saved = { ...note, id: crypto.randomUUID() };
    notes.push(saved);
    return saved;
  };
  const host: QuickNoteHost = {
    state,
    setQuickDraft: (quickDraft) => state.setState({ quickDraft }),
    prepareQuickNote: () => {
      if (isNoteEmpty(state.getState().quickDraft)) state.setState({ quickDraft: newEmptyNote() });
    },
    saveQuickNote: () => {
      const saved = saveNote(state.getState().quickDraft);
      if (saved) state.setState({ quickDraft: newEmptyNote() });
      return saved;
    },
    sendQuickNote: async () => {
      const saved = saveNote(state.getState().quickDraft);
      if (!saved) return;
      state.setState({ quickDraft: saved, isSending: true });
      await Promise.resolve();
      state.setState(showWorks ? { isSending: false, lastSentAt: (state.getState().lastSentAt ?? 0) + 1, quickDraft: newEmptyNote() } : { isSending: false });
    },
    persistQuickDraftIfNeeded: () => {
      if (saveNote(state.getState().quickDraft)) state.setState({ quickDraft: newEmptyNote() });
    },
    supportsNotes: () => true,
  };
  return { host, notes, state };
}

function harness({ host = fakeNoteStore().host as QuickNoteHost | null } = {}) {
  const events = fakeEvents();
  const sent: Record<string, unknown>[] = [];
  const device = createFakeStore({ snapshot: { connectionState: "connected" }, firmwareUpdateSuspended: false });
  const focus = createFakeStore({ phase: "idle" });
  const settings = createFakeStore({ language: "en" as Language, dark: false, material: true });
  const showMain = vi.fn();
  const navigate = vi.fn();
  const bridge = createQuickNoteBridge({
    on: events.on,
    emitTo: async (label, name, payload) => {
      if (label === "quicknote" && name === "qn://to-window") sent.push(payload as Record<string, unknown>);
    },
    host: () => host,
    device,
    updating: () => false,
    focus,
    settings,
    showMain,
    navigate,
  });
  bridge.start();
  const receive = async (message: unknown) => {
    events.fire("qn://to-main", message);
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
  };
  const types = () => sent.map((message) => message.type);
  return { receive, sent, types, device, focus, settings, showMain, navigate };
}

const typed = (body: string): Note => ({ ...newEmptyNote(), body });

describe("the main window's end of the quick note", () => {
  it("answers hello with the draft and the environment", async () => {
    const h = harness();
    await h.receive({ type: "hello" });
    expect(h.sent).toEqual([
      expect.objectContaining({
        type: "sync",
        language: "en",
        context: expect.objectContaining({ connected: true, supportsNotes: true, focusActive: false }),
      }),
    ]);
  });

  it.each<[string, "save" | "send"]>([
    ["saving", "save"],
    ["sending", "send"],
  ])("%s: a second request for the same draft, sent after the window gave up waiting, adds no second note", async (_case, type) => {
    const store = fakeNoteStore();
    const h = harness({ host: store.host });
    const draft = typed("Back at 3");
    await h.receive({ type, id: 1, draft });
    await h.receive({ type, id: 2, draft });
    expect(store.notes.map((saved) => saved.body)).toEqual(["Back at 3"]);
    expect(h.sent.filter((message) => message.type === "result")).toEqual([
      { type: "result", id: 1, ok: true },
      { type: "result", id: 2, ok: true },
    ]);
  });

  it("closing right after a save updates the saved note instead of adding one", async () => {
    const store = fakeNoteStore();
    const h = harness({ host: store.host });
    const draft = typed("Lunch");
    await h.receive({ type: "save", id: 1, draft });
    await h.receive({ type: "close", draft: { ...draft, body: "Lunch till 2" } });
    expect(store.notes.map((saved) => saved.body)).toEqual(["Lunch till 2"]);
  });

  it("remembers only the last saves: a late request of a recent draft updates its note, one of a draft saved long before adds a note", async () => {
    const store = fakeNoteStore();
    const h = harness({ host: store.host });
    const drafts = Array.from({ length: 12 }, (_, i) => typed(`Note ${i}`));
    for (const [i, draft] of drafts.entries()) await h.receive({ type: "save", id: i, draft });
    await h.receive({ type: "close", draft: { ...drafts[11], body: "Note 11, later" } });
    await h.receive({ type: "close", draft: { ...drafts[4], body: "Note 4, later" } });
    await h.receive({ type: "close", draft: { ...drafts[0], body: "Note 0, much later" } });
    const bodies = store.notes.map((saved) => saved.body);
    const kept = drafts.map((draft) => draft.body);
    kept[4] = "Note 4, later";
    kept[11] = "Note 11, later";
    expect(bodies).toEqual([...kept, "Note 0, much later"]);
  });

  it("a send the device did not show answers false and keeps the saved note once", async () => {
    const store = fakeNoteStore({ showWorks: false });
    const h = harness({ host: store.host });
    const draft = typed("Do not disturb");
    await h.receive({ type: "send", id: 4, draft });
    await h.receive({ type: "close", draft });
    expect(h.sent.find((message) => message.type === "result")).toEqual({ type: "result", id: 4, ok: false });
    expect(store.notes).toHaveLength(1);
  });

  it("without the note store, saving and sending answer false", async () => {
    const h = harness({ host: null });
    await h.receive({ type: "save", id: 1, draft: typed("x") });
    await h.receive({ type: "send", id: 2, draft: typed("x") });
    expect(h.sent.filter((message) => message.type === "result").map((message) => message.ok)).toEqual([false, false]);
  });

  it("tells the window of a changed environment once per change, not for changes it does not see", async () => {
    const h = harness();
    h.focus.setState({ phase: "running" });
    h.settings.setState({ dark: false });
    h.device.setState({ snapshot: { connectionState: "connected" } });
    h.settings.setState({ language: "ru" });
    expect(h.types()).toEqual(["environment", "environment"]);
    expect(h.sent[1]).toMatchObject({ language: "ru", context: { focusActive: true } });
  });

  it("open-main shows the window and the section", async () => {
    const h = harness();
    await h.receive({ type: "open-main", section: "notes" });
    expect(h.showMain).toHaveBeenCalled();
    expect(h.navigate).toHaveBeenCalledWith("notes");
  });
});
