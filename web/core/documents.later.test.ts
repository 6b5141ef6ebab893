// The sources' own files read after the first load: a save or removal made before they
// arrive is neither lost nor overwritten, a damaged file is still kept before it is replaced,
// and a journal that cannot answer for them has them read before any store reads.
import { createHash } from "node:crypto";
import { native } from "../test/desktop";
import { describe, expect, it, vi } from "vitest";
import { deferred } from "../test/deferred";
import { sentWrites, onDocumentPage } from "../test/documentPage";
import { failWith, settle } from "../test/fakeNative";
import { KvDocumentClient, type DocumentJournal } from "./documents";
import { flatText, PieceText } from "./pieceText";

const source = "qorvex.native.tasks.v1";
const journalKey = "qorvex.native.moments.history.v1";

onDocumentPage();
const writes = sentWrites;

// A journal that answers for the source with `copy` and, on a save, holds the new text and
// writes itself first, as the real one does.
function journaled(client: KvDocumentClient, copy: string, serves = true): void {
  let held = copy;
  const journal: DocumentJournal = {
    documentKey: journalKey,
    isSource: (key) => key === source,
    sourceText: () => held,
    servesSources: () => serves,
    beforeSave: (_key, text) => {
      held = flatText(text);
      client.put(journalKey, `{"holds":${held}}`);
      return true;
    },
    beforeRemove: () => {
      client.put(journalKey, "{}");
      return true;
    },
  };
  client.attachJournal(journal);
}

// A client whose first load has left the source's own file out; `later` answers its read.
async function startedWithout(own: string | null, copy = '["journal"]'): Promise<{ client: KvDocumentClient; later: ReturnType<typeof deferred> }> {
  const later = deferred();
  native.answerOnce("kv_load_all", { [journalKey]: `{"holds":${copy}}`, other: "1" }, () => later.promise.then(() => (own === null ? {} : { [source]: own })));
  const client = new KvDocumentClient();
  void client.begin([source]);
  journaled(client, copy);
  await client.init();
  return { client, later };
}

const sha256 = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");

describe("the documents read later", () => {
  it("leaves them out of the first load and reads them, once, when asked", async () => {
    const { client, later } = await startedWithout('["journal"]');
    expect(native.callsOf("kv_load_all")).toEqual([{ except: [source] }]);
    expect(client.readText(source)).toBe('["journal"]');
    expect(client.text(source)).toBeUndefined();

    const read = client.readLater();
    expect(client.readLater()).toBe(read);
    later.resolve(null);
    await read;
    expect(native.callsOf("kv_load_all")).toEqual([{ except: [source] }, { only: [source], known: { [source]: sha256('["journal"]') } }]);
    expect(client.text(source)).toBe('["journal"]');
    expect(writes()).toEqual([]);
  });

  // The program answers as it does: null for a document stored as the text the page holds.
  it.each([
    ["is the journal's copy", '["journal"]', null],
    ["is an older text", '["older"]', '["older"]'],
    ["is damaged", '["cut', '["cut'],
  ])("fetches a source's own file only when it is not the journal's copy: when it %s", async (_case, own, sent) => {
    const answered: unknown[] = [];
    native.answerOnce("kv_load_all", { [journalKey]: '{"holds":["journal"]}' }, (args: { known?: Record<string, string> }) => {
      const answer = { [source]: args.known?.[source] === sha256(own) ? null : own };
      answered.push(answer[source]);
      return answer;
    });
    const client = new KvDocumentClient();
    void client.begin([source]);
    journaled(client, '["journal"]');
    await client.init();
    await client.readLater();
    expect(answered).toEqual([sent]);
    expect(client.text(source)).toBe(own);
    expect(client.readText(source)).toBe('["journal"]');
    await client.flush();
    expect(writes().map(([command, args]) => [command, (args as string[])[0]])).toEqual(own === '["cut' ? [["kv_set", expect.stringMatching(/\.backup\./)]] : []);
  });

  it.each([
    ["no journal is attached", null],
    ["the journal does not read", false],
  ])("are read before init resolves when %s", async (_case, serves) => {
    native.answerOnce("kv_load_all", { other: "1" }, { [source]: "[1]" });
    const client = new KvDocumentClient();
    void client.begin([source]);
    if (serves !== null) journaled(client, "[1]", serves);
    await client.init();
    expect(native.callsOf("kv_load_all")).toEqual([{ except: [source] }, { only: [source] }]);
    expect(client.text(source)).toBe("[1]");
  });

  it("sends a source saved before its file arrives only after that, with the saved text", async () => {
    const { client, later } = await startedWithout('["journal"]');
    client.save(source, ["saved"]);
    await settle();
    // The journal holds the change at once; the source waits for its own file.
    expect(writes()).toEqual([["kv_set", [journalKey, '{"holds":["saved"]}']]]);

    later.resolve(null);
    await client.readLater();
    await settle();
    expect(writes()).toEqual([
      ["kv_set", [journalKey, '{"holds":["saved"]}']],
      ["kv_set", [source, '["saved"]']],
    ]);
    expect(client.text(source)).toBe('["saved"]');
  });

  it("does not bring back a source removed before its file arrives", async () => {
    const { client, later } = await startedWithout('["journal"]');
    client.remove(source);
    later.resolve(null);
    await client.readLater();
    await settle();
    expect(client.text(source)).toBeUndefined();
    expect(writes()).toEqual([
      ["kv_set", [journalKey, "{}"]],
      ["kv_remove", source],
    ]);
  });

  it("keeps a damaged own file under its backup key before a save made meanwhile replaces it", async () => {
    const { client, later } = await startedWithout("[1, {oops");
    const backupWrite = deferred<null>();
    native.answerOnce("kv_set", null, () => backupWrite.promise);
    client.save(source, ["saved"]);
    later.resolve(null);
    await client.readLater();
    await settle();
    const backup: [string, unknown] = ["kv_set", [`${source}.backup.1740823200`, "[1, {oops"]];
    expect(writes()).toEqual([["kv_set", [journalKey, '{"holds":["saved"]}']], backup]);
    backupWrite.resolve(null);
    await settle();
    expect(writes()).toEqual([["kv_set", [journalKey, '{"holds":["saved"]}']], backup, ["kv_set", [source, '["saved"]']]]);
  });

  it("holds the source's text in pieces only once its own file is there to compare", async () => {
    const { client, later } = await startedWithout('["journal"]');
    let adopted: boolean | null = null;
    void client.adopt(source, new PieceText(['["journal"]'])).then((taken) => (adopted = taken));
    await settle();
    expect(adopted).toBeNull();
    later.resolve(null);
    await vi.advanceTimersByTimeAsync(100);
    expect(adopted).toBe(true);
  });

  it("writes nothing more when the late read fails for good, and says so", async () => {
    native.answerOnce("kv_load_all", { [journalKey]: '{"holds":[0]}' });
    native.answer("kv_load_all", failWith("STORE_UNAVAILABLE: gone"));
    const client = new KvDocumentClient();
    const told = vi.fn();
    client.subscribeReadOnly(told);
    void client.begin([source]);
    journaled(client, "[0]");
    await client.init();
    client.save(source, [1]);
    expect(told).not.toHaveBeenCalled();
    const read = client.readLater();
    await vi.advanceTimersByTimeAsync(1500);
    await read;
    await settle();
    expect(client.readOnly).toBe(true);
    expect(told).toHaveBeenCalledTimes(1);
    expect(writes()).toEqual([["kv_set", [journalKey, '{"holds":[1]}']]]);
    expect(native.callsOf("diagnostics_append").map((args) => args.line)).toEqual(['storage.read-only {"error":"STORE_UNAVAILABLE: gone"}']);
  });
});

describe("the journal read next", () => {
  // The first load leaves the journal out too; `begin` resolves without it, and `init` reads it.
  async function begun(): Promise<KvDocumentClient> {
    const client = new KvDocumentClient();
    await client.begin([source], [journalKey]);
    return client;
  }

  it("is left out of the first load, read by init before the sources' own files, and read once", async () => {
    native.answerOnce("kv_load_all", { other: "1" }, { [journalKey]: '{"holds":[1]}' }, { [source]: "[1]" });
    const client = await begun();
    journaled(client, "[1]");
    expect(native.callsOf("kv_load_all")).toEqual([{ except: [source, journalKey] }]);
    expect(client.awaitsRead(journalKey)).toBe(true);
    expect(client.text(journalKey)).toBeUndefined();
    const later = client.readLater();
    await client.init();
    await later;
    expect(client.awaitsRead(journalKey)).toBe(false);
    expect(native.callsOf("kv_load_all")).toEqual([
      { except: [source, journalKey] },
      { only: [journalKey] },
      { only: [source], known: { [source]: sha256("[1]") } },
    ]);
    expect(client.text(journalKey)).toBe('{"holds":[1]}');
    expect(client.text(source)).toBe("[1]");
    expect(writes()).toEqual([]);
  });

  it("keeps a source saved while the journal is read, when the source's own file comes later", async () => {
    const journalRead = deferred();
    native.answerOnce("kv_load_all", { other: "1" }, () => journalRead.promise.then(() => ({ [journalKey]: "{}" })), { [source]: '["own"]' });
    const client = await begun();
    const init = client.init();
    client.put(source, '["saved"]');
    journalRead.resolve(null);
    await init;
    await client.readLater();
    expect(client.text(source)).toBe('["saved"]');
    await client.flush();
    expect(writes()).toEqual([["kv_set", [source, '["saved"]']]]);
  });

  it("makes the client read-only when it cannot be read, and writes nothing", async () => {
    native.answerOnce("kv_load_all", { other: "1" });
    native.answer("kv_load_all", failWith("STORE_UNAVAILABLE: gone"));
    const client = new KvDocumentClient({ sleep: () => Promise.resolve() });
    await client.begin([source], [journalKey]);
    await client.init();
    expect(client.readOnly).toBe(true);
    client.put(journalKey, "{}");
    await client.flush();
    expect(writes()).toEqual([]);
  });
});
