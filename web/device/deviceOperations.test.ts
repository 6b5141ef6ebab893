import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../test/deferred";
import type { ContentEncoders } from "./contentEncoders";
import type { DeviceSession } from "./deviceSession";
import { SerialError } from "./serialErrors";
import type { FakeSerialClient } from "./testSerialClient";
import { connectedSession } from "./testSession";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 2, 1, 22, 15, 7));
});

afterEach(() => vi.useRealTimers());

interface TestNote {
  id: string;
  body: string;
}

const note = (id: string, body = "text"): TestNote => ({ id, body });

// Payloads stand in for the notes feature's encoding: the id is lower-cased like the real one.
const encoders: ContentEncoders = {
  encodeNote(value) {
    const { id, body } = value as TestNote;
    if (body === "") throw new Error("empty note");
    return { id: id.toLowerCase(), payload: `P-${id.toLowerCase()}` };
  },
  encodeMomentShow: (_moment, token) => `QORVEX:MOMENT_SHOW:3:${token}:card`,
  parseMomentStatus(reply, token) {
    const prefix = `QORVEX:MOMENT:${token}:`;
    if (reply === null || !reply.startsWith(prefix)) throw new Error("stale");
    return reply.slice(prefix.length);
  },
};

async function session(infoFields: Parameters<typeof connectedSession>[0] = { capabilities: "moments3,reboot" }) {
  const made = await connectedSession(infoFields);
  made.session.attachEncoders(encoders);
  return { ...made, sent: made.client.requests.length };
}

const token = "0123456789abcdef0123456789abcdef";
const task = { deviceDisplayTitle: "Write: report|draft" };

describe("each operation sends its exact line", () => {
  it.each<[string, (s: DeviceSession, c: FakeSerialClient) => unknown, Array<[string, string[], number, number | undefined]>]>([
    ["a task added", (s) => s.sendTaskAdded(task), [["QORVEX:TASK_ADD:Write report draft", [], 1000, undefined]]],
    ["a task done", (s) => s.sendTaskDone(task), [["QORVEX:TASK_DONE:Write report draft", [], 1000, undefined]]],
    [
      "a task deleted, the bare line first",
      (s) => s.sendTaskDeleted(task),
      [
        ["QORVEX:DELETE", [], 1000, undefined],
        ["QORVEX:TASK_DELETE:Write report draft", [], 1000, undefined],
      ],
    ],
    [
      "a task write begun and completed",
      (s) => {
        s.beginTaskWrite(false);
        s.completeTaskWrite(task);
      },
      [
        ["QORVEX:WRITE", [], 1000, undefined],
        ["QORVEX:WRITE_STOP", [], 1000, undefined],
        ["QORVEX:TASK_ADD:Write report draft", [], 1000, undefined],
      ],
    ],
    ["a ping through send, waiting for its pong", (s) => s.send({ raw: "QORVEX:PING", mood: "normal" }), [["QORVEX:PING", ["QORVEX:PONG"], 1000, undefined]]],
    [
      "the sleep schedule with the local time of now",
      (s) => s.syncSleepSchedule({ enabled: true, sleepMinute: 1380, wakeMinute: 420 }),
      [["QORVEX:SLEEP_SCHEDULE:1:1380:420:1335:7", ["QORVEX:SLEEP_OK:"], 1800, undefined]],
    ],
    [
      "the drink-water reminder",
      (s) => s.sendHabitReminder("drink_water"),
      [["QORVEX:DRINK_WATER", ["command: drink water habit", "animation queue full"], 2000, 1]],
    ],
    [
      "the read-books reminder",
      (s) => s.sendHabitReminder("read_books"),
      [["QORVEX:READ_BOOKS", ["command: read books habit", "animation queue full"], 2000, 1]],
    ],
    [
      "the walking reminder",
      (s) => s.sendHabitReminder("walking"),
      [["QORVEX:WALKING", ["command: walking habit", "animation queue full"], 2000, 1]],
    ],
    ["an unknown habit: nothing", (s) => s.sendHabitReminder("swimming"), []],
    ["a note shown", (s) => s.showNoteOnDevice(note("N1")), [["QORVEX:NOTE_SHOW:P-n1", ["QORVEX:NOTE_OK:", "QORVEX:NOTE_ERR:"], 2200, 1]]],
    ["a note stored", (s) => s.storeNoteForTouch(note("N1")), [["QORVEX:NOTE_STORE:P-n1", ["QORVEX:NOTE_OK:", "QORVEX:NOTE_ERR:"], 2200, 1]]],
    ["the note cleared", (s) => s.clearNoteFromDevice(), [["QORVEX:NOTE_CLEAR", ["QORVEX:NOTE_OK:", "QORVEX:NOTE_ERR:"], 1600, undefined]]],
    [
      "a moment presented",
      (s) => s.presentMoment({}, token).catch(() => undefined),
      [[`QORVEX:MOMENT_SHOW:3:${token}:card`, [`QORVEX:MOMENT:${token}:`], 2000, 1]],
    ],
    [
      "a moment's status",
      (s) => s.momentStatus(token).catch(() => undefined),
      [[`QORVEX:MOMENT_STATUS:${token}`, [`QORVEX:MOMENT:${token}:`], 2000, 1]],
    ],
    [
      "a moment cancelled",
      (s) => s.momentStatus(token, true).catch(() => undefined),
      [[`QORVEX:MOMENT_CANCEL:${token}`, [`QORVEX:MOMENT:${token}:`], 2000, 1]],
    ],
  ])("%s", async (_case, run, expected) => {
    const { session: s, client, sent } = await session();
    await run(s, client);
    await vi.advanceTimersByTimeAsync(0);
    const requests = client.requests.slice(sent);
    expect(requests.map((r) => [r.command, r.prefixes, r.options.timeoutMs, r.options.expectedConnectionId ?? undefined])).toEqual(expected);
  });
});

describe("cues", () => {
  it("record the line, its mood and the status; one in flight shows a queue depth of 1", async () => {
    const { session: s, client } = await session();
    const written = deferred<string | null>();
    client.answer("QORVEX:HAPPY", () => written.promise);
    const sending = s.sendAsync({ raw: "QORVEX:HAPPY", mood: "happy" });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.store.getState().snapshot.queueDepth).toBe(1);
    written.resolve(null);
    expect(await sending).toBe(true);
    expect(s.store.getState().snapshot).toMatchObject({ mood: "happy", lastCommand: "QORVEX:HAPPY", queueDepth: 0 });
    expect(s.store.getState().statusMessage).toBe("Sent QORVEX:HAPPY");
  });

  it.each<[string, (s: DeviceSession, c: FakeSerialClient) => Promise<void> | void, string]>([
    ["offline", (s) => s.disconnect(), "Command not sent: device is offline"],
    ["during a firmware update", (s) => s.reserveForFirmwareUpdate(), "Firmware update is using the device"],
    [
      "after a failed write",
      (_s, c) => {
        c.answer("QORVEX:ANGRY", new SerialError("WRITE_FAILED", "WRITE_FAILED: Timed out while writing 3/14 bytes."));
      },
      "WRITE_FAILED: Timed out while writing 3/14 bytes.",
    ],
  ])("leave a not-sent trace when %s", async (_case, arrange, status) => {
    const { session: s, client } = await session();
    await arrange(s, client);
    expect(await s.sendAsync({ raw: "QORVEX:ANGRY", mood: "warning" })).toBe(false);
    expect(s.store.getState().snapshot).toMatchObject({ lastCommand: "not sent: QORVEX:ANGRY", queueDepth: 0 });
    expect(s.store.getState().statusMessage).toBe(status);
  });

  it("a task write during a focus session sends nothing, and neither does its end", async () => {
    const { session: s, client, sent } = await session();
    expect(s.beginTaskWrite(true)).toBe(false);
    s.endTaskWrite();
    await vi.advanceTimersByTimeAsync(0);
    expect(client.requests.slice(sent)).toEqual([]);
    expect(s.taskWriteActive).toBe(false);
  });

  it("a second task write is refused while one is marked; a disconnect clears the mark", async () => {
    const { session: s } = await session();
    expect(s.beginTaskWrite(false)).toBe(true);
    expect(s.beginTaskWrite(false)).toBe(false);
    await s.disconnect();
    expect(s.taskWriteActive).toBe(false);
  });

  it("a habit reminder answered 'animation queue full' is false and leaves the last command alone", async () => {
    const { session: s, client } = await session();
    client.answer("QORVEX:WALKING", "animation queue full");
    const before = s.store.getState().snapshot.lastCommand;
    expect(await s.sendHabitReminder("walking")).toBe(false);
    expect(s.store.getState().snapshot.lastCommand).toBe(before);
    client.answer("QORVEX:WALKING", "command: walking habit");
    expect(await s.sendHabitReminder("walking")).toBe(true);
    expect(s.store.getState().snapshot).toMatchObject({ lastCommand: "QORVEX:WALKING", lastResponse: "command: walking habit" });
  });

  it("a sleep schedule sync while disconnected is false without touching the snapshot", async () => {
    const { session: s, sent, client } = await session();
    await s.disconnect();
    const snapshot = s.store.getState().snapshot;
    expect(await s.syncSleepSchedule({ enabled: true, sleepMinute: 1380, wakeMinute: 420 })).toBe(false);
    expect(s.store.getState().snapshot).toBe(snapshot);
    expect(client.requests.slice(sent)).toEqual([]);
  });

  it("a sleep schedule acknowledged by the device is true and recorded", async () => {
    const { session: s, client } = await session();
    client.answer("QORVEX:SLEEP_SCHEDULE:", "QORVEX:SLEEP_OK:1");
    expect(await s.syncSleepSchedule({ enabled: false, sleepMinute: 0, wakeMinute: 0 })).toBe(true);
    expect(s.store.getState().snapshot).toMatchObject({ mood: "normal", lastCommand: "QORVEX:SLEEP_SCHEDULE:0:0:0:1335:7", lastResponse: "QORVEX:SLEEP_OK:1" });
  });
});

describe("notes", () => {
  it.each<[string | null, Record<string, unknown>]>([
    ["QORVEX:NOTE_OK:n1", { kind: "success", id: "n1" }],
    ["QORVEX:NOTE_OK:", { kind: "success", id: "n1" }],
    ["QORVEX:NOTE_OK:n2", { kind: "error", reason: "unexpected_ack" }],
    ["QORVEX:NOTE_ERR:focus_active", { kind: "focusActive" }],
    ["QORVEX:NOTE_ERR:too_long", { kind: "error", reason: "too_long" }],
    ["QORVEX:NOTE_ERR:", { kind: "error", reason: "unknown" }],
    [null, { kind: "error", reason: "timeout" }],
  ])("a note shown and answered %s gives %o", async (reply, result) => {
    const { session: s, client } = await session();
    client.answer("QORVEX:NOTE_SHOW:", reply);
    expect(await s.showNoteOnDevice(note("N1"))).toEqual(result);
    expect(s.store.getState().snapshot.lastCommand).toBe("QORVEX:NOTE_SHOW");
  });

  it("a note exchange without a link throws NOT_CONNECTED; during an update it is refused", async () => {
    const { session: s } = await session();
    s.reserveForFirmwareUpdate();
    expect(await s.storeNoteForTouch(note("N1"))).toEqual({ kind: "error", reason: "firmware_update" });
    expect(s.store.getState().snapshot.lastCommand).toBe("not sent: QORVEX:NOTE_STORE");
    s.resumeAfterFirmwareUpdateFailure();
    await s.disconnect();
    await expect(s.showNoteOnDevice(note("N1"))).rejects.toMatchObject({ code: "NOT_CONNECTED", message: "Serial device is not connected." });
  });

  it("a sync of 15 notes sends the reset, the first 12 last first, and shows the current note", async () => {
    const { session: s, client, sent } = await session();
    client.answer("QORVEX:NOTES_RESET", "QORVEX:NOTES_OK:0");
    client.answer("QORVEX:NOTE_STORE:", (line) => `QORVEX:NOTE_OK:${line.slice("QORVEX:NOTE_STORE:P-".length)}`);
    client.answer("QORVEX:NOTE_SHOW:", "QORVEX:NOTE_OK:n1");
    const notes = Array.from({ length: 15 }, (_, i) => note(`N${i + 1}`));
    expect(await s.syncNotesToDevice(notes, notes[0])).toEqual({ kind: "success", id: "n1" });
    const requests = client.requests.slice(sent);
    expect(requests.map((r) => r.command)).toEqual([
      "QORVEX:NOTES_RESET",
      ...Array.from({ length: 12 }, (_, i) => `QORVEX:NOTE_STORE:P-n${12 - i}`),
      "QORVEX:NOTE_SHOW:P-n1",
    ]);
    expect(requests.map((r) => r.options.timeoutMs)).toEqual([1200, ...Array<number>(12).fill(1200), 1800]);
    expect(requests.every((r) => r.options.expectedConnectionId === undefined)).toBe(true);
    expect(s.store.getState().snapshot).toMatchObject({ lastCommand: "QORVEX:NOTES_SYNC", lastResponse: "QORVEX:NOTE_OK:n1" });
  });

  it("a sync stops at the first refused note and returns its reason", async () => {
    const { session: s, client, sent } = await session();
    client.answer("QORVEX:NOTES_RESET", "QORVEX:NOTES_OK:0");
    client.answer("QORVEX:NOTE_STORE:", "QORVEX:NOTE_OK:");
    client.answer("QORVEX:NOTE_STORE:P-n8", "QORVEX:NOTE_ERR:storage_full");
    const notes = Array.from({ length: 15 }, (_, i) => note(`N${i + 1}`));
    expect(await s.syncNotesToDevice(notes, notes[0])).toEqual({ kind: "error", reason: "storage_full" });
    expect(client.requests.slice(sent).map((r) => r.command)).toHaveLength(6);
  });

  it("a sync whose reset gets no reply times out without sending a note", async () => {
    const { session: s, client, sent } = await session();
    expect(await s.syncNotesToDevice([note("N1")], note("N1"))).toEqual({ kind: "error", reason: "timeout" });
    expect(client.requests.slice(sent).map((r) => r.command)).toEqual(["QORVEX:NOTES_RESET"]);
  });

  it("a sync with a note the device cannot show fails before anything is sent", async () => {
    const { session: s, client, sent } = await session();
    await expect(s.syncNotesToDevice([note("N1", "")], note("N2"))).rejects.toThrow("empty note");
    expect(client.requests.slice(sent)).toEqual([]);
  });

  it("the touch cache stores the first 12 last first, bound to the connection", async () => {
    const { session: s, client, sent } = await session();
    client.answer("QORVEX:NOTE_STORE:", (line) => `QORVEX:NOTE_OK:${line.slice("QORVEX:NOTE_STORE:P-".length)}`);
    const notes = Array.from({ length: 13 }, (_, i) => note(`N${i + 1}`));
    expect(await s.cacheNotesForTouch(notes)).toEqual({ kind: "success", id: "n1" });
    const requests = client.requests.slice(sent);
    expect(requests.map((r) => r.command)).toEqual(Array.from({ length: 12 }, (_, i) => `QORVEX:NOTE_STORE:P-n${12 - i}`));
    expect(requests.every((r) => r.options.expectedConnectionId === 1 && r.options.timeoutMs === 2200)).toBe(true);
    expect(await s.cacheNotesForTouch([])).toEqual({ kind: "success", id: "cache" });
  });

  it("the touch cache throws NOT_CONNECTED when the link changes between notes", async () => {
    const { session: s, client } = await session();
    client.answer("QORVEX:NOTE_STORE:", () => {
      s.store.setState({ connectionID: 9 });
      return "QORVEX:NOTE_OK:";
    });
    await expect(s.cacheNotesForTouch([note("N1"), note("N2")])).rejects.toMatchObject({ code: "NOT_CONNECTED" });
  });
});

describe("moments", () => {
  it("a status with an upper-case token throws invalid before anything is sent", async () => {
    const { session: s, client, sent } = await session();
    await expect(s.momentStatus(token.toUpperCase())).rejects.toThrow("invalid");
    expect(client.requests.slice(sent)).toEqual([]);
  });

  it("returns the device's state of the card", async () => {
    const { session: s, client } = await session();
    client.answer(`QORVEX:MOMENT_STATUS:${token}`, `QORVEX:MOMENT:${token}:RENDERED`);
    expect(await s.momentStatus(token)).toBe("RENDERED");
  });

  it.each<[string, Parameters<typeof connectedSession>[0], (s: DeviceSession) => Promise<void> | void, Record<string, unknown> | string]>([
    ["without a link", { capabilities: "moments3" }, (s) => s.disconnect(), { code: "NOT_CONNECTED" }],
    ["without the capability", { capabilities: "reboot" }, () => undefined, "unsupported"],
    ["during an update", { capabilities: "moments3" }, (s) => s.reserveForFirmwareUpdate(), { code: "OTA_SESSION_BUSY", message: "busy" }],
  ])("throws %s", async (_case, info, arrange, expected) => {
    const { session: s } = await session(info);
    await arrange(s);
    const failing = s.momentStatus(token);
    if (typeof expected === "string") await expect(failing).rejects.toThrow(expected);
    else await expect(failing).rejects.toMatchObject(expected);
  });

  it("throws stale when the link changed during the exchange", async () => {
    const { session: s, client } = await session();
    client.answer(`QORVEX:MOMENT_STATUS:${token}`, () => {
      s.store.setState({ connectionID: 7 });
      return `QORVEX:MOMENT:${token}:QUEUED`;
    });
    await expect(s.momentStatus(token)).rejects.toThrow("stale");
    expect(s.supportsMoments).toBe(true);
  });
});
