import { createHash } from "node:crypto";
import { native } from "../test/desktop";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failWith } from "../test/fakeNative";
import { KvDocumentClient } from "./documents";
import { applyTextEdits, type TextEdit } from "./textEdits";

// The program's side of the writes: the texts on disk, edits applied only to the text whose
// digest they name. The digests it answers after edits are its own word (here a counter), which
// the page uses for the next edits instead of reading the text again.
let disk: Map<string, string>;
let digests: Map<string, string>;
let patched = 0;
const sha = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");
const setOnDisk = (key: string, text: string) => {
  disk.set(key, text);
  digests.set(key, sha(text));
};

function patchAnswer(args: Record<string, unknown>) {
  const key = args.key as string;
  const current = disk.get(key);
  if (current === undefined || digests.get(key) !== args.base) return failWith(`STORE_PATCH_STALE: ${key}`);
  disk.set(key, applyTextEdits(current, args.edits as TextEdit[]));
  digests.set(key, `answered-${++patched}`);
  return { digest: digests.get(key) };
}

const record = (i: number, done = false) => ({ id: `task-${i}`, title: `Vazifa ${i} — задача 📚`, done });
const list = (n: number) => Array.from({ length: n }, (_, i) => record(i));
const KEY = "qorvex.native.tasks.v1";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  disk = new Map();
  digests = new Map();
  native
    .answer("kv_set", (args: Record<string, unknown>) => {
      setOnDisk(args.key as string, args.value as string);
      return null;
    })
    .answer("kv_patch", patchAnswer);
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

const sent = () => native.calls.filter((c) => c.command === "kv_set" || c.command === "kv_patch").map((c) => c.command);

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
      await vi.waitFor(() => expect(disk.get(KEY)).toBe(JSON.stringify(changed)));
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
    await vi.waitFor(() => expect(disk.get(KEY)).toBe(JSON.stringify(changed)));
    expect(sent()).toEqual(["kv_patch", "kv_set"]);
    // and builds on the whole text it sent
    const again = changed.map((task, i) => (i === 4 ? { ...task, done: true } : task));
    client.save(KEY, again);
    await vi.waitFor(() => expect(disk.get(KEY)).toBe(JSON.stringify(again)));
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
    await vi.waitFor(() => expect(disk.get(KEY)).toBe(after));
    expect(sent().at(-1)).toBe("kv_set");
  });
});
