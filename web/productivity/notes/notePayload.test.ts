import { describe, expect, it } from "vitest";
import { newEmptyNote, type Note } from "../../shared/notes/note";
import { deviceNoteList, sortNotes } from "./noteOrder";
import { encodeNoteForDevice, notePayloadJson, noteShowLine, noteStoreLine } from "./notePayload";
import { noteTemplates } from "./noteTemplates";

const note = (fields: Partial<Note>): Note => ({ ...newEmptyNote(0, "n"), ...fields });

describe("the note payload", () => {
  it("is the fixed JSON text in base64url, byte for byte", () => {
    const template = { ...note({ id: "00000000-0000-5000-8000-000000000001", body: "abc" }) };
    expect(notePayloadJson(template, 1_700_000_000_999)).toBe(
      '{"align":"center","bg":"#1F1F1D","fg":"#F4F2ED","id":"00000000-0000-5000-8000-000000000001","size":"auto","text":"abc","ts":1700000000}',
    );
    expect(noteShowLine(template, 1_700_000_000_000)).toBe(
      "QORVEX:NOTE_SHOW:eyJhbGlnbiI6ImNlbnRlciIsImJnIjoiIzFGMUYxRCIsImZnIjoiI0Y0RjJFRCIsImlkIjoiMDAwMDAwMDAtMDAwMC01MDAwLTgwMDAtMDAwMDAwMDAwMDAxIiwic2l6ZSI6ImF1dG8iLCJ0ZXh0IjoiYWJjIiwidHMiOjE3MDAwMDAwMDB9",
    );
  });

  it("lower-cases the id, repairs the colours, cuts the text and uses the URL alphabet without padding", () => {
    const odd = note({
      id: "ABCDEF-X",
      body: "  Ёж?>\n\"q\"  ",
      backgroundHex: "nope",
      textHex: "#ffffff",
      fontSize: "large",
      alignment: "leading",
    });
    expect(notePayloadJson(odd, 1_700_000_001_000)).toBe(
      '{"align":"leading","bg":"#111111","fg":"#FFFFFF","id":"abcdef-x","size":"large","text":"Ёж?>\\n\\"q\\"","ts":1700000001}',
    );
    expect(noteStoreLine(odd, 1_700_000_001_000)).toBe(
      "QORVEX:NOTE_STORE:eyJhbGlnbiI6ImxlYWRpbmciLCJiZyI6IiMxMTExMTEiLCJmZyI6IiNGRkZGRkYiLCJpZCI6ImFiY2RlZi14Iiwic2l6ZSI6ImxhcmdlIiwidGV4dCI6ItCB0LY_PlxuXCJxXCIiLCJ0cyI6MTcwMDAwMDAwMX0",
    );
    const long = JSON.parse(notePayloadJson(note({ body: "é".repeat(200) }), 0)) as { text: string };
    expect(Array.from(long.text)).toHaveLength(180);
    expect(encodeNoteForDevice(odd).id).toBe("abcdef-x");
  });

  it("refuses a note that is empty after normalising", () => {
    expect(() => notePayloadJson(note({ body: " \t\u200B\n" }), 0)).toThrow("emptyNote");
  });
});

describe("templates", () => {
  it("has five fixed ids, and the English busy note reads BUSY", () => {
    const english = noteTemplates("en");
    expect(english.map((entry) => entry.id)).toEqual([1, 2, 3, 4, 5].map((n) => `00000000-0000-5000-8000-00000000000${n}`));
    expect(english[0]).toMatchObject({ title: "BUSY", body: "BUSY", backgroundHex: "#D92D20", fontSize: "extraLarge", templateId: "busy" });
    expect(noteTemplates("ru")[1].body).toBe("НА ВСТРЕЧЕ\nНе беспокоить");
    expect(noteTemplates("uz")[4].title).toBe("Keyin javob");
  });
});

describe("order", () => {
  const at = (n: number, fields: Partial<Note> = {}) => note({ id: `n${n}`, body: `note ${n}`, updatedAt: n, ...fields });

  it("puts the pinned note first, then favourites, then the most recent, keeping ties in list order", () => {
    const list = [at(1), at(5, { isFavorite: true }), at(3, { lastShownAt: 9 }), at(2, { isPinnedToDevice: true }), at(4), at(4, { id: "tie" })];
    expect(sortNotes(list).map((entry) => entry.id)).toEqual(["n2", "n5", "n3", "n4", "tie", "n1"]);
  });

  it("leads the device list with the shown note and keeps twelve, without empty notes or repeated ids", () => {
    const notes = Array.from({ length: 15 }, (_, i) => at(i + 1));
    notes.push(at(99, { body: "  " }), at(15, { body: "duplicate id" }));
    const list = deviceNoteList(at(7), notes);
    expect(list.map((entry) => entry.id)).toEqual(["n7", "n15", "n14", "n13", "n12", "n11", "n10", "n9", "n8", "n6", "n5", "n4"]);
    expect(deviceNoteList(at(0, { body: "" }), [])).toEqual([]);
  });
});
