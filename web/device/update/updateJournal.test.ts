import { native } from "../../test/desktop";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import type { FirmwareJournal } from "./recovery";
import { FirmwareUpdateError } from "../updateErrors";
import { createUpdateJournal, JOURNAL_DOCUMENT } from "./updateJournal";
import { journal } from "./testJournal";

const storedText = JSON.stringify(journal);

beforeEach(() => {
  native.answer("kv_set", null).answer("kv_remove", null);
});

afterEach(() => {
  native.reset();
});

async function clientWith(docs: Record<string, string>): Promise<KvDocumentClient> {
  native.answerOnce("kv_load_all", docs);
  const client = new KvDocumentClient();
  await client.init();
  return client;
}

function writes(): Array<[string, unknown]> {
  return native.calls
    .filter((c) => c.command === "kv_set" || c.command === "kv_remove")
    .map((c) => [c.command, c.command === "kv_set" ? [c.args.key, c.args.value] : c.args.key]);
}

function thrown(run: () => unknown): unknown {
  try {
    run();
  } catch (error) {
    return error;
  }
  return null;
}

function expectDeviceInfoUnavailable(error: unknown): void {
  expect(error).toBeInstanceOf(FirmwareUpdateError);
  expect((error as FirmwareUpdateError).kind).toBe("deviceInfoUnavailable");
}

describe("update journal round trip", () => {
  it("reads back on the next start what was saved, and nothing once cleared", async () => {
    const first = await clientWith({});
    const before = createUpdateJournal(first);
    expect(before.load()).toBeNull();
    expect(before.exists()).toBe(false);

    before.save({ ...journal, mayHaveCommitted: true });
    await first.flush();
    expect(writes()).toEqual([["kv_set", [JOURNAL_DOCUMENT, JSON.stringify({ ...journal, mayHaveCommitted: true })]]]);

    const stored = native.callsOf("kv_set")[0].value as string;
    const after = createUpdateJournal(await clientWith({ [JOURNAL_DOCUMENT]: stored }));
    expect(after.exists()).toBe(true);
    expect(after.load()).toEqual({ ...journal, mayHaveCommitted: true });

    after.clear();
    expect(after.load()).toBeNull();
    expect(after.exists()).toBe(false);
  });

  it("removes the document from the store when cleared", async () => {
    const client = await clientWith({ [JOURNAL_DOCUMENT]: storedText });
    native.reset();
    native.answer("kv_remove", null);
    createUpdateJournal(client).clear();
    await client.flush();
    expect(writes()).toEqual([["kv_remove", JOURNAL_DOCUMENT]]);
  });
});

describe("a stored journal that is not valid", () => {
  it.each<[string, string]>([
    ["text that is not JSON", "{format:1"],
    ["null", "null"],
    ["an array", "[]"],
    ["a number", "42"],
    ["a text", JSON.stringify("journal")],
    ["format 2", JSON.stringify({ ...journal, format: 2 })],
    ["no format", JSON.stringify({ ...journal, format: undefined })],
    ["equal slots", JSON.stringify({ ...journal, targetSlot: "ota_0" })],
    ["a factory slot", JSON.stringify({ ...journal, fromSlot: "factory" })],
    ["targetBuild 0", JSON.stringify({ ...journal, targetBuild: 0 })],
    ["a negative targetBuild", JSON.stringify({ ...journal, targetBuild: -3 })],
    ["a 65-character serial", JSON.stringify({ ...journal, serial: "a".repeat(65) })],
    ["a path as release id", JSON.stringify({ ...journal, releaseID: "../../x" })],
    ["a missing installation id", JSON.stringify({ ...journal, installationID: undefined })],
    ["an object as hardware", JSON.stringify({ ...journal, hardware: { toString: "x" } })],
  ])("%s: load throws, exists holds and the document is left alone", async (_name, text) => {
    const client = await clientWith({ [JOURNAL_DOCUMENT]: text });
    native.reset();
    const stored = createUpdateJournal(client);
    expectDeviceInfoUnavailable(thrown(() => stored.load()));
    expect(stored.exists()).toBe(true);
    await client.flush();
    expect(writes()).toEqual([]);
    expect(client.text(JOURNAL_DOCUMENT)).toBe(text);
  });
});

describe("the flags and extra fields of a stored journal", () => {
  it.each<[string, Record<string, unknown>, Pick<FirmwareJournal, "mayHaveCommitted" | "dismissed">]>([
    ["plain flags", { mayHaveCommitted: true, dismissed: true }, { mayHaveCommitted: true, dismissed: true }],
    ["flags missing", { mayHaveCommitted: undefined, dismissed: undefined }, { mayHaveCommitted: true, dismissed: false }],
    ["flags as texts", { mayHaveCommitted: "false", dismissed: "true" }, { mayHaveCommitted: true, dismissed: false }],
    ["flags as numbers", { mayHaveCommitted: 0, dismissed: 1 }, { mayHaveCommitted: true, dismissed: false }],
    ["flags null", { mayHaveCommitted: null, dismissed: null }, { mayHaveCommitted: true, dismissed: false }],
  ])("%s read on the cautious side", async (_name, flags, expected) => {
    const text = JSON.stringify({ ...journal, ...flags });
    const stored = createUpdateJournal(await clientWith({ [JOURNAL_DOCUMENT]: text }));
    expect(stored.load()).toEqual({ ...journal, ...expected });
  });

  it("drops fields that are not the journal's before reading and saving", async () => {
    const text = JSON.stringify({ extra: "x".repeat(1000), ...journal, note: { deep: [1] } });
    const client = await clientWith({ [JOURNAL_DOCUMENT]: text });
    const stored = createUpdateJournal(client);
    const loaded = stored.load();
    expect(loaded).toEqual(journal);
    stored.save({ ...(loaded as FirmwareJournal), note: "kept?" } as FirmwareJournal);
    expect(client.text(JOURNAL_DOCUMENT)).toBe(storedText);
  });
});

describe("saving a journal that is not valid", () => {
  it.each<[string, unknown]>([
    ["equal slots", { ...journal, fromSlot: "ota_1", targetSlot: "ota_1" }],
    ["a slot other than ota_0 and ota_1", { ...journal, targetSlot: "ota_2" }],
    ["targetBuild 0", { ...journal, targetBuild: 0 }],
    ["targetBuild not a number", { ...journal, targetBuild: Number.NaN }],
    ["a 65-character version", { ...journal, targetVersion: "1".repeat(65) }],
    ["an empty hardware name", { ...journal, hardware: "" }],
    ["a blank in the device id", { ...journal, serial: "QX 01" }],
    ["format 0", { ...journal, format: 0 }],
  ])("%s is refused and the stored journal stays", async (_name, bad) => {
    const client = await clientWith({ [JOURNAL_DOCUMENT]: storedText });
    native.reset();
    const stored = createUpdateJournal(client);
    expectDeviceInfoUnavailable(thrown(() => stored.save(bad as FirmwareJournal)));
    await client.flush();
    expect(writes()).toEqual([]);
    expect(stored.load()).toEqual(journal);
  });
});
