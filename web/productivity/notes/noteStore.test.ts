import { native } from "../../test/desktop";
import { beforeEach, describe, expect, it } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import type { NoteOutcome } from "./noteContext";
import { noteTemplates } from "./noteTemplates";
import { createNoteStore, NOTES_DOCUMENT } from "./noteStore";
import { FakeNoteDevice, makeNoteStore, savedNote } from "./testNotes";

describe("loading the notes document", () => {
  beforeEach(() => native.reset());

  it.each([
    ["notes is a number", '{"notes":5,"pinnedNote":null}'],
    ["a note is not an object", '{"notes":[3],"pinnedNote":null}'],
    ["the text is not JSON", "{oops"],
  ])("keeps the document as a backup when %s and starts empty", async (_, text) => {
    native.answerOnce("kv_load_all", { [NOTES_DOCUMENT]: text });
    const documents = new KvDocumentClient({ sleep: async () => undefined, now: () => 1_700_000_000_000 });
    await documents.init();
    native.answer("kv_set", null);
    const notes = createNoteStore({
      documents,
      device: new FakeNoteDevice(),
      focusActive: () => false,
      language: () => "en",
      translate: (key) => key,
      reasonText: (reason) => reason,
    });
    notes.init();
    expect(notes.getState()).toMatchObject({ notes: [], pinnedNote: null });
    expect(documents.text(`${NOTES_DOCUMENT}.backup.1700000000`)).toBe(text);
  });

  it("repairs each stored note field by field and takes the pinned one from the list when none is stored", () => {
    const { notes } = makeNoteStore({
      stored: {
        notes: [
          { id: "", title: 4, body: null, fontSize: "huge", alignment: "up", isFavorite: 1, isPinnedToDevice: "yes", lastShownAt: "x", templateId: 2, backgroundHex: "odd", extra: true },
          { id: "keep", body: "b", isPinnedToDevice: true },
        ],
        pinnedNote: "not a note",
      },
    });
    const [repaired, kept] = notes.getState().notes;
    expect(repaired).toMatchObject({
      id: "id-1",
      title: "",
      body: "",
      fontSize: "auto",
      alignment: "center",
      isFavorite: true,
      isPinnedToDevice: true,
      lastShownAt: null,
      templateId: null,
      backgroundHex: "odd",
      extra: true,
    });
    expect(notes.getState().pinnedNote).toBe(repaired);
    expect(kept.id).toBe("keep");
  });
});

describe("saving", () => {
  it("appends a new note with its whole normalised body, a derived title and valid colours", () => {
    const { notes, documents } = makeNoteStore();
    const body = `Bo\u2018sh\t\n\n\n${"x".repeat(200)}`;
    notes.updateDraft((draft) => ({ ...draft, body, backgroundHex: "d92d20", textHex: "12345" }));
    const saved = notes.saveDraft()!;
    expect(saved).toMatchObject({ id: "id-1", title: "Bo'sh", body: `Bo'sh\n\n${"x".repeat(200)}`, backgroundHex: "#D92D20", textHex: "#F4F2ED" });
    expect(notes.getState()).toMatchObject({ selectedSavedNoteID: "id-1", draft: saved, lastUserMessage: "notes.msg.saved" });
    expect(JSON.parse(documents.texts.get(NOTES_DOCUMENT)!)).toEqual({ notes: [saved], pinnedNote: null });
  });

  it("replaces a saved note in place and keeps its template id", () => {
    const { notes } = makeNoteStore({ stored: { notes: [savedNote("a"), savedNote("b", { templateId: "busy" })], pinnedNote: null } });
    notes.selectSaved(notes.getState().notes[1]);
    notes.updateDraft((draft) => ({ ...draft, body: "changed", templateId: null }));
    notes.saveDraft();
    expect(notes.getState().notes.map((note) => [note.id, note.body, note.templateId])).toEqual([
      ["a", "Body of a", null],
      ["b", "changed", "busy"],
    ]);
  });

  it("refuses a note of only blanks, tabs and control characters", () => {
    const { notes, documents } = makeNoteStore();
    notes.updateDraft((draft) => ({ ...draft, body: " \t\u0003\n " }));
    expect(notes.saveDraft()).toBeNull();
    expect(notes.getState().lastUserMessage).toBe("notes.msg.empty");
    expect(documents.saves).toBe(0);
  });

  it("deletes the pinned note, leaving none pinned, and drops a selection of it", () => {
    const pinned = savedNote("p", { isPinnedToDevice: true });
    const { notes } = makeNoteStore({ stored: { notes: [pinned, savedNote("q")], pinnedNote: pinned } });
    notes.selectSaved(pinned);
    notes.delete(pinned);
    expect(notes.getState()).toMatchObject({ pinnedNote: null, selectedSavedNoteID: null, lastUserMessage: "notes.msg.deleted" });
    expect(notes.getState().notes.map((note) => note.id)).toEqual(["q"]);
  });
});

interface ShowSetUp {
  focus?: boolean;
  connected?: boolean;
  version?: number;
  outcome?: NoteOutcome | Error;
}

describe("showing a note", () => {

  it.each([
    { name: "during focus", set: { focus: true }, message: "notes.msg.finishFocus", error: null },
    { name: "without a device", set: { connected: false }, message: "notes.msg.offlineSave", error: null },
    { name: "on protocol 6", set: { version: 6 }, message: "notes.msg.firmware", error: null },
    { name: "when the device is busy", set: { outcome: { kind: "error", reason: "busy" } }, message: null, error: "The note was not shown: the device is busy" },
    { name: "with a reason without text", set: { outcome: { kind: "error", reason: "odd" } }, message: null, error: "The note was not shown: odd" },
    { name: "when the device is in focus", set: { outcome: { kind: "focusActive" } }, message: "notes.msg.finishFocus", error: null },
    { name: "when the link fails", set: { outcome: new Error("Serial device is not connected.") }, message: null, error: "Serial device is not connected." },
  ] as Array<{ name: string; set: ShowSetUp; message: string | null; error: string | null }>)("$name", async ({ set, message, error }) => {
    const { notes, device, world } = makeNoteStore({ stored: { notes: [savedNote("a")], pinnedNote: null } });
    world.focus = "focus" in set;
    if (set.connected !== undefined) device.isConnected = set.connected;
    if (set.version !== undefined) device.version = set.version;
    if (set.outcome !== undefined) device.outcome = set.outcome;
    notes.selectSaved(notes.getState().notes[0]);
    await notes.sendSelectedNote();
    expect(notes.getState()).toMatchObject({ lastUserMessage: message, errorMessage: error, isSending: false, pinnedNote: null });
    const reachedDevice = "outcome" in set;
    expect(device.calls).toHaveLength(reachedDevice ? 1 : 0);
    expect(device.updateChecks).toBe("version" in set ? 1 : 0);
  });

  it("pins the shown note, keeps its whole body in the list and sends the rest of the list behind it", async () => {
    const long = savedNote("a", { body: "y".repeat(200) });
    const { notes, device, world } = makeNoteStore({ stored: { notes: [long, savedNote("b", { isPinnedToDevice: true })], pinnedNote: null } });
    world.now = 5_000_000;
    notes.selectSaved(long);
    await notes.sendSelectedNote();
    expect(device.calls).toEqual([{ kind: "sync", ids: ["a", "b"], shown: "a" }]);
    const [a, b] = notes.getState().notes;
    expect(a).toMatchObject({ isPinnedToDevice: true, lastShownAt: 5_000_000, updatedAt: 5_000_000, body: "y".repeat(200) });
    expect(b.isPinnedToDevice).toBe(false);
    expect(notes.getState().pinnedNote).toMatchObject({ id: "a", body: "y".repeat(180), isPinnedToDevice: true });
    expect(notes.getState()).toMatchObject({ draft: a, lastSentAt: 5_000_000, lastUserMessage: "notes.msg.shown" });
  });

  it("shows a template under its fixed id and pins it outside the list", async () => {
    const { notes, device } = makeNoteStore({ stored: { notes: [savedNote("a", { isPinnedToDevice: true })], pinnedNote: null } });
    const busy = noteTemplates("en")[0];
    notes.selectTemplate(busy);
    await notes.sendSelectedNote();
    expect(device.calls[0]).toEqual({ kind: "sync", ids: [busy.id, "a"], shown: busy.id });
    expect(notes.getState().notes[0].isPinnedToDevice).toBe(false);
    expect(notes.getState().pinnedNote).toMatchObject({ id: busy.id, templateId: "busy", isPinnedToDevice: true });
    expect(notes.activeDisplayedNote()?.id).toBe(busy.id);
    expect(notes.getState().draft.id).toBe(busy.id);
  });

  it("sends nothing while another exchange runs", async () => {
    const { notes, device } = makeNoteStore({ stored: { notes: [savedNote("a")], pinnedNote: null } });
    let release: (value: { kind: "success"; id: string }) => void = () => undefined;
    device.pending = new Promise((resolve) => (release = resolve));
    notes.selectSaved(notes.getState().notes[0]);
    const first = notes.sendSelectedNote();
    expect(notes.canSendToDevice()).toBe(false);
    await notes.sendSelectedNote();
    await notes.clearNoteAndReturnToIdle();
    release({ kind: "success", id: "a" });
    await first;
    expect(device.calls.map((call) => call.kind)).toEqual(["sync"]);
    expect(notes.canSendToDevice()).toBe(true);
  });

  it("returns the display to idle: nothing pinned any more", async () => {
    const pinned = savedNote("p", { isPinnedToDevice: true });
    const { notes, device } = makeNoteStore({ stored: { notes: [pinned], pinnedNote: pinned } });
    await notes.clearNoteAndReturnToIdle();
    expect(device.calls).toEqual([{ kind: "clear", ids: [] }]);
    expect(notes.getState()).toMatchObject({ pinnedNote: null, lastUserMessage: "notes.msg.idle" });
    expect(notes.getState().notes[0].isPinnedToDevice).toBe(false);
    device.outcome = { kind: "error", reason: "timeout" };
    await notes.clearNoteAndReturnToIdle();
    expect(notes.getState().errorMessage).toBe("The display was not cleared: the device did not respond");
  });
});
