import { afterEach, describe, expect, it, vi } from "vitest";
import { connectedSession } from "../../device/testing";
import { translate } from "../../shared/texts/textTable";
import { noteEncoders, sessionNoteDevice } from "./noteDevice";
import { noteShowLine, noteStoreLine } from "./notePayload";
import { createNoteStore } from "./noteStore";
import { MemoryNoteDocuments, savedNote } from "./testNotes";

const NOW = 1_700_000_000_000;

function payloadId(line: string): string {
  const payload = line.slice(line.lastIndexOf(":") + 1).replace(/-/g, "+").replace(/_/g, "/");
  const bytes = Uint8Array.from(atob(payload), (char) => char.charCodeAt(0));
  return (JSON.parse(new TextDecoder().decode(bytes)) as { id: string }).id;
}

// The notes over a real device session whose device acknowledges every note line.
async function notesOnDevice(protocol: number, stored: unknown) {
  const made = await connectedSession({ protocolVersion: protocol });
  made.session.attachEncoders(noteEncoders);
  made.client.answer("QORVEX:NOTES_RESET", "QORVEX:NOTES_OK:0");
  made.client.answer("QORVEX:NOTE_STORE:", (line) => `QORVEX:NOTE_OK:${payloadId(line)}`);
  made.client.answer("QORVEX:NOTE_SHOW:", (line) => `QORVEX:NOTE_OK:${payloadId(line)}`);
  const documents = new MemoryNoteDocuments();
  documents.texts.set("qorvex.native.notes.v1", JSON.stringify(stored));
  const notes = createNoteStore({
    documents,
    device: sessionNoteDevice(made.session),
    focusActive: () => false,
    language: () => "en",
    translate: (key, ...args) => translate("en", key, ...args),
    reasonText: (reason) => reason,
  });
  notes.init();
  vi.useFakeTimers({ now: NOW, toFake: ["Date"] });
  return { ...made, notes, before: made.client.lines().length };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("notes over the device session", () => {
  it("shows one of 15 notes: reset, eleven others least relevant first, the shown note stored last, then shown", async () => {
    const list = Array.from({ length: 15 }, (_, i) => savedNote(`note-${String(i + 1).padStart(2, "0")}`, { updatedAt: i + 1 }));
    const { notes, client, before } = await notesOnDevice(7, { notes: list, pinnedNote: null });
    const shown = list[4];
    notes.selectSaved(shown);
    await notes.sendSelectedNote();
    const lines = client.linesAfter(before);
    const others = ["note-15", "note-14", "note-13", "note-12", "note-11", "note-10", "note-09", "note-08", "note-07", "note-06", "note-04"];
    expect(lines[0]).toBe("QORVEX:NOTES_RESET");
    expect(lines.slice(1, 12).map(payloadId)).toEqual([...others].reverse());
    const prepared = { ...shown, title: "note-05" };
    expect(lines.slice(12)).toEqual([noteStoreLine(prepared, NOW), noteShowLine(prepared, NOW)]);
    expect(notes.getState().lastUserMessage).toBe("notes.msg.shown");
  });

  it("stores the notes for touch without a reset, and sends nothing to a protocol 6 device", async () => {
    const stored = { notes: [savedNote("a", { updatedAt: 2 }), savedNote("b", { updatedAt: 1 })], pinnedNote: null };
    const modern = await notesOnDevice(11, stored);
    await modern.notes.restorePinnedNoteIfNeeded(false);
    expect(modern.client.linesAfter(modern.before)).toEqual([noteStoreLine(stored.notes[1], NOW), noteStoreLine(stored.notes[0], NOW)]);
    expect(modern.notes.getState().cachedNoteCount).toBe(2);

    const old = await notesOnDevice(6, stored);
    await old.notes.restorePinnedNoteIfNeeded(false);
    old.notes.selectSaved(stored.notes[0]);
    await old.notes.sendSelectedNote();
    expect(old.client.linesAfter(old.before)).toEqual([]);
    expect(old.notes.getState().lastUserMessage).toBe("notes.msg.firmware");
  });

  it("stops a sync at a refused note and names the reason", async () => {
    const stored = { notes: [savedNote("a"), savedNote("b")], pinnedNote: null };
    const { notes, client, before } = await notesOnDevice(7, stored);
    client.answer("QORVEX:NOTE_STORE:", "QORVEX:NOTE_ERR:busy");
    notes.selectSaved(stored.notes[0]);
    await notes.sendSelectedNote();
    expect(client.linesAfter(before).map((line) => line.slice(0, 18))).toEqual(["QORVEX:NOTES_RESET", "QORVEX:NOTE_STORE:"]);
    expect(notes.getState().errorMessage).toBe("The note was not shown: busy");
  });
});
