import { native } from "../test/desktop";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { waitFor } from "../test/patience";
import { failWith } from "../test/fakeNative";
import { listPieces } from "../test/listPieces";
import { StoreDisk } from "../test/storeDisk";
import { KvDocumentClient } from "./documents";
import { PieceText, type MadePiece, type TextEdit } from "./pieceText";

let store: StoreDisk;
let disk: Map<string, string>;
const setOnDisk = (key: string, text: string) => store.set(key, text);

const record = (i: number, done = false) => ({ id: `task-${i}`, title: `Vazifa ${i} — задача 📚`, done });
const list = (n: number) => Array.from({ length: n }, (_, i) => record(i));
const KEY = "qorvex.native.tasks.v1";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  store = new StoreDisk(native);
  disk = store.texts;
});

afterEach(() => {
  native.reset();
  vi.restoreAllMocks();
});

async function loadedWith(text: string): Promise<KvDocumentClient> {
  setOnDisk(KEY, text);
  native.answerOnce("kv_load_all", { [KEY]: text });
  const client = new KvDocumentClient();
  await client.init();
  return client;
}

const sent = () => store.sent();

describe("writing a long document", () => {
  it("sends only the changed places, change after change, and the disk holds each new text", async () => {
    const tasks = list(1500);
    const client = await loadedWith(JSON.stringify(tasks));
    for (const changed of [
      tasks.map((task, i) => (i === 700 ? { ...task, done: true } : task)),
      [...tasks.slice(1), { ...tasks[0], done: true }],
      [record(9999), ...tasks.slice(1)],
    ]) {
      client.save(KEY, changed);
      await waitFor(() => expect(disk.get(KEY)).toBe(JSON.stringify(changed)));
    }
    await client.flush();
    expect(sent()).toEqual(["kv_patch", "kv_patch", "kv_patch"]);
    for (const { args } of native.calls.filter((c) => c.command === "kv_patch")) {
      expect(JSON.stringify(args.edits).length).toBeLessThan(1000);
    }
  });

  it("sends the whole text when the disk holds another text than the one the edits are for", async () => {
    const tasks = list(1500);
    const client = await loadedWith(JSON.stringify(tasks));
    setOnDisk(KEY, JSON.stringify(list(1400)));
    const changed = tasks.map((task, i) => (i === 3 ? { ...task, done: true } : task));
    client.save(KEY, changed);
    await waitFor(() => expect(disk.get(KEY)).toBe(JSON.stringify(changed)));
    expect(sent()).toEqual(["kv_patch", "kv_set"]);
    // and builds on the whole text it sent
    const again = changed.map((task, i) => (i === 4 ? { ...task, done: true } : task));
    client.save(KEY, again);
    await waitFor(() => expect(disk.get(KEY)).toBe(JSON.stringify(again)));
    expect(sent()).toEqual(["kv_patch", "kv_set", "kv_patch"]);
  });

  it.each([
    ["a short document", JSON.stringify(list(5)), JSON.stringify(list(6))],
    ["a long document changed almost everywhere", JSON.stringify(list(1500)), JSON.stringify(list(1500).map((t) => ({ ...t, done: true })))],
    ["a program without edits", JSON.stringify(list(1500)), JSON.stringify(list(1501))],
  ])("sends the whole text for %s", async (name, before, after) => {
    if (name === "a program without edits") native.answer("kv_patch", failWith("Command kv_patch not found"));
    const client = await loadedWith(before);
    client.save(KEY, JSON.parse(after));
    await waitFor(() => expect(disk.get(KEY)).toBe(after));
    expect(sent().at(-1)).toBe("kv_set");
  });

  it("writes a text held in pieces by its changed pieces, never joining it, once the loaded text is held so", async () => {
    const tasks = list(1500);
    const client = await loadedWith(JSON.stringify(tasks));
    expect(await client.adopt(KEY, listPieces(tasks))).toBe(true);
    const join = vi.spyOn(PieceText.prototype, "toString");
    for (const changed of [
      tasks.map((task, i) => (i === 700 ? { ...task, done: true } : task)),
      [...tasks.slice(1), { ...tasks[0], done: true }],
    ]) {
      client.saveText(KEY, listPieces(changed));
      await client.flush();
      expect(join).not.toHaveBeenCalled();
      expect(disk.get(KEY)).toBe(JSON.stringify(changed));
    }
    expect(sent()).toEqual(["kv_patch", "kv_patch"]);
    expect(JSON.stringify(store.edits(KEY)).length).toBeLessThan(400);
  });

  it.each([
    ["another text", JSON.stringify(list(3)), () => undefined, false],
    ["a save still to be made", JSON.stringify(list(2)), (client: KvDocumentClient) => client.saveSoon(KEY, () => "[]"), false],
    ["the loaded text", JSON.stringify(list(2)), () => undefined, true],
  ])("takes pieces in place of %s: %s", async (_, loaded, before, taken) => {
    const client = await loadedWith(loaded);
    before(client);
    expect(await client.adopt(KEY, listPieces(list(2)))).toBe(taken);
    expect(client.stored(KEY) instanceof PieceText).toBe(taken);
  });

  // A text made by edits of one text (a rewrite's step), put after the text it names or another.
  it.each([
    { name: "the text on disk", fromDisk: true, made: 0, sent: ["kv_patch"] },
    { name: "a text never written", fromDisk: false, made: 1, sent: ["kv_patch"] },
  ])("writes a text made by known edits of $name by those edits only when it is the one on disk", async ({ fromDisk, made, sent: writes }) => {
    const tasks = list(1500);
    const client = await loadedWith(JSON.stringify(tasks));
    const held = listPieces(tasks);
    await client.adopt(KEY, held);
    const changed = tasks.map((task, i) => (i === 700 ? { ...task, done: true } : task));
    const after = JSON.stringify(changed);
    const before = JSON.stringify(tasks);
    const at = before.indexOf('"task-700"');
    const edits: TextEdit[] = [[before.indexOf("false", at), 5, "true"]];
    let makes = 0;
    // The same list held as another text, which was never written, when not from the disk.
    const step = PieceText.derived(() => ((makes += 1), listPieces(changed).pieces), {
      from: fromDisk ? held : listPieces(tasks),
      edits,
    });
    client.saveText(KEY, step);
    await client.flush();
    expect(disk.get(KEY)).toBe(after);
    expect(sent()).toEqual(writes);
    expect(makes).toBe(made);
    if (fromDisk) expect(store.edits(KEY)).toEqual([edits]);
  });

  it("keeps a change made while a text of megabytes is compared with its pieces", async () => {
    const tasks = list(25000);
    const client = await loadedWith(JSON.stringify(tasks));
    const adopted = client.adopt(KEY, listPieces(tasks));
    client.saveText(KEY, "[]");
    await vi.runAllTimersAsync();
    expect(await adopted).toBe(false);
    expect(client.stored(KEY)).toBe("[]");
  });

  it("sends the whole text when pieces follow a text on disk it cannot edit", async () => {
    const tasks = list(1500);
    const client = await loadedWith(JSON.stringify(tasks));
    await client.adopt(KEY, listPieces(tasks));
    setOnDisk(KEY, "[]");
    const changed = tasks.map((task, i) => (i === 3 ? { ...task, done: true } : task));
    client.saveText(KEY, listPieces(changed));
    await client.flush();
    expect(disk.get(KEY)).toBe(JSON.stringify(changed));
    expect(sent()).toEqual(["kv_patch", "kv_set"]);
  });

  it("patches a text sent whole next, without reading its pieces again", async () => {
    const tasks = list(1500);
    const client = await loadedWith(JSON.stringify(tasks));
    await client.adopt(KEY, listPieces(tasks));
    // Pieces made when read, as the task list's are, counting their reads.
    let reads = 0;
    const madeFor = new Map<string, MadePiece>();
    const made = (text: PieceText) =>
      new PieceText(
        text.pieces.map((piece) => {
          const own = String(piece);
          let madePiece = madeFor.get(own);
          if (madePiece === undefined) {
            madePiece = { length: own.length, toString: () => ((reads += 1), own) };
            madeFor.set(own, madePiece);
          }
          return madePiece;
        }),
      );
    const changed = tasks.map((task, i) => (i === 3 ? { ...task, done: true } : task));
    client.saveText(KEY, made(listPieces(changed)));
    await client.flush();
    expect(disk.get(KEY)).toBe(JSON.stringify(changed));
    // Other pieces than the ones on disk: the text is sent whole.
    expect(sent()).toEqual(["kv_set"]);
    // The next change is patched onto the text just sent: its digest is made from that text,
    // not by reading every piece again.
    const again = changed.map((task, i) => (i === 4 ? { ...task, done: true } : task));
    client.saveText(KEY, made(listPieces(again)));
    await vi.runAllTimersAsync();
    await client.flush();
    expect(disk.get(KEY)).toBe(JSON.stringify(again));
    expect(sent()).toEqual(["kv_set", "kv_patch"]);
    expect(reads).toBeLessThan(tasks.length + 10);
  });
});
