import { native } from "../test/desktop";
import { describe, expect, it, vi } from "vitest";
import { deferred } from "../test/deferred";
import { sentWrites, onDocumentPage } from "../test/documentPage";
import { failWith, settle } from "../test/fakeNative";
import { KvDocumentClient, writeRetryDelays, type DocumentJournal } from "./documents";
import { flatText } from "./pieceText";

const consoleErrors = onDocumentPage();

async function loaded(docs: Record<string, string> = {}): Promise<KvDocumentClient> {
  native.answerOnce("kv_load_all", docs);
  const client = new KvDocumentClient();
  await client.init();
  native.reset();
  native.answer("kv_set", null).answer("kv_remove", null);
  return client;
}

const writes = sentWrites;

function logged(): string[] {
  return native.callsOf("diagnostics_append").map((args) => args.line as string);
}

describe("init", () => {
  it("loads the documents on the third try after waits of 250 and 500 ms", async () => {
    native.answerOnce("kv_load_all", failWith("STORE_UNAVAILABLE: busy"), failWith("STORE_UNAVAILABLE: busy"), {
      "qorvex.native.tasks.v1": "[1]",
    });
    const client = new KvDocumentClient();
    let done = false;
    void client.init().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(749);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(client.readOnly).toBe(false);
    expect(client.text("qorvex.native.tasks.v1")).toBe("[1]");
    expect(consoleErrors()).toHaveBeenCalledTimes(2);
    expect(consoleErrors().mock.calls[0]).toEqual(["Qorvex storage unavailable", "STORE_UNAVAILABLE: busy"]);
  });

  it("gives up after three failures and 1500 ms of waits, then writes nothing", async () => {
    native.answer("kv_load_all", failWith("PATH_UNAVAILABLE: no folder"));
    const client = new KvDocumentClient();
    let done = false;
    void client.init().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(1499);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(client.readOnly).toBe(true);
    expect(native.callsOf("kv_load_all")).toHaveLength(3);

    client.save("qorvex.native.tasks.v1", [{ id: 1 }]);
    client.remove("qorvex.native.notes.v1");
    await vi.advanceTimersByTimeAsync(20000);
    expect(client.load("qorvex.native.tasks.v1", () => [])).toEqual([{ id: 1 }]);
    expect(writes()).toEqual([]);
    expect(logged()).toEqual(['storage.read-only {"error":"PATH_UNAVAILABLE: no folder"}']);
  });

  it("reads every document from memory with the client's own texts", async () => {
    const client = await loaded({ a: '{"x":1}', b: "not json" });
    expect(client.load("a", () => null)).toEqual({ x: 1 });
    expect(client.load("missing", () => "default")).toBe("default");
  });
});

describe("load and loadResult", () => {
  const positive = (value: unknown) => {
    if (typeof value !== "number" || value <= 0) throw new Error("not positive");
    return value;
  };

  it.each([
    ["text that is not JSON", "{oops"],
    ["a value the check refuses", "-3"],
  ])("keeps %s under a backup key and gives the fallback", async (_case, text) => {
    const client = await loaded({ "qorvex.native.focus.goal.v1": text });
    expect(client.load("qorvex.native.focus.goal.v1", () => 4, positive)).toBe(4);
    await settle();
    expect(writes()).toEqual([["kv_set", ["qorvex.native.focus.goal.v1.backup.1740823200", text]]]);
    expect(client.text("qorvex.native.focus.goal.v1")).toBe(text);
  });

  it("replaces an unusable document only once its backup's write has ended", async () => {
    const client = await loaded({ "qorvex.native.habits.v1": "{oops" });
    const backupWrite = deferred<null>();
    native.answerOnce("kv_set", () => backupWrite.promise);
    expect(client.load("qorvex.native.habits.v1", () => ({ n: 0 }), (value) => value)).toEqual({ n: 0 });
    client.save("qorvex.native.habits.v1", { n: 1 });
    client.save("other", 1);
    await settle();
    expect(writes()).toEqual([
      ["kv_set", ["qorvex.native.habits.v1.backup.1740823200", "{oops"]],
      ["kv_set", ["other", "1"]],
    ]);
    backupWrite.resolve(null);
    await settle();
    expect(writes().at(-1)).toEqual(["kv_set", ["qorvex.native.habits.v1", '{"n":1}']]);
  });

  it.each([
    ["a missing document", undefined, { ok: true, value: 4 }],
    ["a valid document", "7", { ok: true, value: 7 }],
    ["text that is not JSON", "{oops", { ok: false }],
    ["a refused value", "0", { ok: false }],
  ])("loadResult of %s", async (_case, text, result) => {
    const client = await loaded(text === undefined ? {} : { goal: text });
    expect(client.loadResult("goal", 4, positive)).toEqual(result);
    await settle();
    expect(writes()).toEqual([]);
  });
});

describe("the write queue", () => {
  it("sends every save, even of an unchanged value", async () => {
    const client = await loaded({ k: "1" });
    client.save("k", 1);
    await settle();
    client.save("k", 1);
    await settle();
    expect(writes()).toEqual([
      ["kv_set", ["k", "1"]],
      ["kv_set", ["k", "1"]],
    ]);
  });

  it("sends one more write with the tenth value for ten saves during a write in flight", async () => {
    const client = await loaded();
    const first = deferred<null>();
    native.answerOnce("kv_set", () => first.promise);
    client.save("qorvex.native.notes.v1", { n: 0 });
    await settle();
    for (let n = 1; n <= 10; n += 1) client.save("qorvex.native.notes.v1", { n });
    first.resolve(null);
    await settle();
    expect(writes()).toEqual([
      ["kv_set", ["qorvex.native.notes.v1", '{"n":0}']],
      ["kv_set", ["qorvex.native.notes.v1", '{"n":10}']],
    ]);
  });

  it("sends only the newer text when a save follows a removal that has not begun", async () => {
    const client = await loaded({ k: "1" });
    client.remove("k");
    client.save("k", { v: 2 });
    await settle();
    expect(writes()).toEqual([["kv_set", ["k", '{"v":2}']]]);
  });

  it("writes different keys independently", async () => {
    const client = await loaded();
    native.answerOnce("kv_set", () => deferred<null>().promise);
    client.save("a", 1);
    client.save("b", 2);
    await settle();
    expect(writes()).toEqual([
      ["kv_set", ["a", "1"]],
      ["kv_set", ["b", "2"]],
    ]);
  });

  it("tries a failing write six times with the retry pauses, logging each failure", async () => {
    const client = await loaded();
    native.answer("kv_set", failWith("STORE_WRITE_FAILED: Access is denied. (os error 5)"));
    client.save("k", true);
    const times: number[] = [];
    const startedAt = Date.now();
    native.answer("kv_set", () => {
      times.push(Date.now() - startedAt);
      return failWith("STORE_WRITE_FAILED: Access is denied. (os error 5)");
    });
    await vi.advanceTimersByTimeAsync(60000);
    expect(times).toEqual([0, 150, 650, 2150, 6150, 16150]);
    expect(logged()).toEqual(
      [1, 2, 3, 4, 5, 6].map(
        (attempt) =>
          `storage.write-failed {"key":"k","attempt":${attempt},"error":"STORE_WRITE_FAILED: Access is denied. (os error 5)"}`,
      ),
    );
    expect(consoleErrors()).toHaveBeenCalledTimes(1);
    expect(consoleErrors().mock.calls[0][0]).toBe("Qorvex could not persist k");
  });

  it("logs the recovery when the third attempt succeeds", async () => {
    const client = await loaded();
    native.answerOnce("kv_set", failWith("STORE_WRITE_FAILED: busy"), failWith("STORE_WRITE_FAILED: busy"));
    client.save("k", "v");
    await vi.advanceTimersByTimeAsync(60000);
    expect(native.callsOf("kv_set")).toHaveLength(3);
    expect(logged().at(-1)).toBe('storage.recovered {"key":"k","attempts":3}');
  });

  it("logs no recovery when a write that gave up is followed by a new write that succeeds at once", async () => {
    const client = await loaded();
    native.answerOnce("kv_set", ...Array.from({ length: 6 }, () => failWith("STORE_WRITE_FAILED: busy")));
    client.save("k", 1);
    await vi.advanceTimersByTimeAsync(60000);
    client.save("k", 2);
    await vi.advanceTimersByTimeAsync(60000);
    expect(native.callsOf("kv_set")).toHaveLength(7);
    expect(logged().filter((line) => line.startsWith("storage.recovered"))).toEqual([]);
  });

  it("cuts the logged error to 200 characters", async () => {
    const client = await loaded();
    native.answerOnce("kv_set", failWith(`STORE_WRITE_FAILED: ${"e".repeat(300)}`));
    client.save("k", 1);
    await vi.advanceTimersByTimeAsync(1000);
    const line = JSON.parse(logged()[0].slice("storage.write-failed ".length)) as { error: string };
    expect(line.error).toHaveLength(200);
  });

  it("lets a newer change overtake a failing write at the end of its pause", async () => {
    const client = await loaded();
    const startedAt = Date.now();
    const sent: Array<[number, unknown]> = [];
    native.answer("kv_set", (args: Record<string, unknown>) => {
      sent.push([Date.now() - startedAt, args.value]);
      return sent.length === 1 ? failWith("STORE_WRITE_FAILED: busy") : null;
    });
    client.save("k", "old");
    await vi.advanceTimersByTimeAsync(100);
    client.save("k", "new");
    await vi.advanceTimersByTimeAsync(20000);
    expect(sent).toEqual([
      [0, '"old"'],
      [150, '"new"'],
    ]);
  });
});

describe("flush", () => {
  it("resolves at once without pending writes", async () => {
    const client = await loaded();
    let done = false;
    void client.flush().then(() => (done = true));
    await settle();
    expect(done).toBe(true);
  });

  it("waits through the retries of a failing write, but not for writes begun after it", async () => {
    const client = await loaded();
    native.answerOnce("kv_set", failWith("STORE_WRITE_FAILED: busy"));
    client.save("a", 1);
    let done = false;
    void client.flush().then(() => (done = true));
    const later = deferred<null>();
    native.answerOnce("kv_set", () => later.promise);
    client.save("b", 2);
    await vi.advanceTimersByTimeAsync(149);
    expect(done).toBe(false);
    native.answerOnce("kv_set", null);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(done).toBe(true);
  });
});

describe("the journal hooks", () => {
  function fakeJournal(over: Partial<DocumentJournal> = {}): DocumentJournal {
    return {
      documentKey: "qorvex.native.moments.history.v1",
      isSource: (key) => key === "qorvex.native.tasks.v1",
      sourceText: () => '["from journal"]',
      beforeSave: () => true,
      beforeRemove: () => true,
      ...over,
    };
  }

  it("reads a source through the journal and leaves other keys alone", async () => {
    const client = await loaded({ "qorvex.native.tasks.v1": '["on disk"]', other: '"x"' });
    client.attachJournal(fakeJournal());
    expect(client.load("qorvex.native.tasks.v1", () => [])).toEqual(["from journal"]);
    expect(client.load("other", () => "")).toBe("x");
  });

  it("removes nothing, and asks the journal nothing, for a document that is not there", async () => {
    const client = await loaded({ kept: "1" });
    const beforeRemove = vi.fn(() => true);
    client.attachJournal(fakeJournal({ sourceText: () => undefined, beforeRemove }));
    client.remove("qorvex.native.tasks.v1");
    client.remove("absent");
    client.remove("kept");
    await settle();
    expect(beforeRemove).not.toHaveBeenCalled();
    expect(writes()).toEqual([["kv_remove", "kept"]]);
  });

  it("ends a save or removal that the journal ends, and only for sources", async () => {
    const client = await loaded();
    const beforeSave = vi.fn(() => false);
    client.attachJournal(fakeJournal({ beforeSave, beforeRemove: () => false }));
    client.save("qorvex.native.tasks.v1", [1], "session-7");
    client.remove("qorvex.native.tasks.v1");
    client.save("other", 1);
    await settle();
    expect(beforeSave).toHaveBeenCalledWith("qorvex.native.tasks.v1", "[1]", "session-7");
    expect(writes()).toEqual([["kv_set", ["other", "1"]]]);
  });
});

describe("the order of a source's writes", () => {
  const source = "qorvex.native.tasks.v1";
  const journalKey = "qorvex.native.moments.history.v1";

  // A journal that holds each source text it is given, as the real one does, and writes itself.
  function journaled(client: KvDocumentClient): void {
    client.attachJournal({
      documentKey: journalKey,
      isSource: (key) => key === source,
      sourceText: (key) => client.text(key),
      beforeSave: (_key, text) => {
        client.put(journalKey, `{"holds":${flatText(text)}}`);
        return true;
      },
      beforeRemove: () => {
        client.put(journalKey, "{}");
        return true;
      },
    });
  }

  it("sends a source's text only once the journal's write holding it has ended, for a save and a removal", async () => {
    const client = await loaded({ [source]: "[0]", [journalKey]: '{"holds":[0]}' });
    journaled(client);
    const journalWrites = [deferred<null>(), deferred<null>(), deferred<null>()];
    native.answerOnce("kv_set", ...journalWrites.map((write) => () => write.promise));
    client.save(source, [1]);
    await settle();
    expect(writes()).toEqual([["kv_set", [journalKey, '{"holds":[1]}']]]);

    // A second save while the first journal write runs: the source waits for the journal's
    // second write too, since the text it sends is the second.
    client.save(source, [2]);
    journalWrites[0].resolve(null);
    await settle();
    expect(writes().slice(1)).toEqual([["kv_set", [journalKey, '{"holds":[2]}']]]);
    journalWrites[1].resolve(null);
    await settle();
    expect(writes().slice(2)).toEqual([["kv_set", [source, "[2]"]]]);

    client.remove(source);
    await settle();
    expect(writes().slice(3)).toEqual([["kv_set", [journalKey, "{}"]]]);
    journalWrites[2].resolve(null);
    await settle();
    expect(writes().slice(4)).toEqual([["kv_remove", source]]);
  });

  it("sends the source after a journal write that failed for good, so the change is kept somewhere", async () => {
    const client = await loaded({ [source]: "[0]" });
    journaled(client);
    native.answerOnce("kv_set", ...writeRetryDelays.map(() => failWith("STORE_WRITE_FAILED: disk full")), failWith("STORE_WRITE_FAILED: disk full"));
    client.save(source, [1]);
    await vi.advanceTimersByTimeAsync(20000);
    await settle();
    expect(writes().map(([, args]) => (args as string[])[0])).toEqual([...Array<string>(6).fill(journalKey), source]);
  });

  it.each([
    ["a text that is not JSON", "[1, {oops", true],
    ["an older text that reads", "[0]", false],
    ["the journal's very text", '["from journal"]', false],
  ])("keeps a source's own file before it is replaced when it is %s", async (_case, own, kept) => {
    const client = await loaded({ [source]: own });
    const backupWrite = deferred<null>();
    native.answerOnce("kv_set", () => backupWrite.promise);
    client.attachJournal({
      documentKey: journalKey,
      isSource: (key) => key === source,
      sourceText: () => '["from journal"]',
      beforeSave: () => true,
      beforeRemove: () => true,
    });
    expect(client.readText(source)).toBe('["from journal"]');
    expect(client.readText(source)).toBe('["from journal"]');
    client.save(source, ["changed"]);
    await settle();
    const backup = ["kv_set", [`${source}.backup.1740823200`, own]];
    expect(writes()).toEqual(kept ? [backup] : [["kv_set", [source, '["changed"]']]]);
    backupWrite.resolve(null);
    await settle();
    expect(writes()).toEqual(kept ? [backup, ["kv_set", [source, '["changed"]']]] : [["kv_set", [source, '["changed"]']]]);
  });
});

describe("saveSoon", () => {
  it("makes one text for a burst of saves once the current task has ended, and saves it in the next", async () => {
    const client = await loaded({ k: "0" });
    const made: number[] = [];
    for (const value of [1, 2, 3]) {
      client.saveSoon("k", () => {
        made.push(value);
        return String(value);
      });
    }
    await settle();
    expect(made).toEqual([]);
    await vi.advanceTimersByTimeAsync(0);
    await settle();
    expect(made).toEqual([3]);
    // saved in a task of its own
    expect(writes()).toEqual([]);
    await vi.advanceTimersToNextTimerAsync();
    await settle();
    expect(made).toEqual([3]);
    expect(writes()).toEqual([["kv_set", ["k", "3"]]]);
  });

  it.each([
    ["a load of the key", (client: KvDocumentClient) => client.load("k", () => null)],
    ["a checked load of the key", (client: KvDocumentClient) => client.loadResult("k", null)],
    ["a flush", (client: KvDocumentClient) => void client.flush()],
  ])("gives the newest text to %s before the pause ends, and writes it once", async (_name, read) => {
    const client = await loaded({ k: "0" });
    const beforeSave = vi.fn(() => true);
    client.attachJournal({ documentKey: "j", isSource: (key) => key === "k", sourceText: () => undefined, beforeSave, beforeRemove: () => true });
    client.saveSoon("k", () => "1");
    client.saveSoon("k", () => "2");
    read(client);
    await vi.advanceTimersByTimeAsync(0);
    await settle();
    expect(beforeSave.mock.calls).toEqual([["k", "2", undefined]]);
    expect(writes()).toEqual([["kv_set", ["k", "2"]]]);
  });

  it("is replaced by a save or a removal of the key that follows it", async () => {
    const client = await loaded({ k: "0", r: "0" });
    const make = vi.fn(() => "late");
    client.saveSoon("k", make);
    client.save("k", 5);
    client.saveSoon("r", make);
    client.remove("r");
    await vi.advanceTimersByTimeAsync(0);
    await settle();
    expect(make).not.toHaveBeenCalled();
    expect(writes()).toEqual([
      ["kv_set", ["k", "5"]],
      ["kv_remove", "r"],
    ]);
  });
});
