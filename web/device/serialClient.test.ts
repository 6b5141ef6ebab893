import { native } from "../test/desktop";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failWith, settle } from "../test/fakeNative";
import { deferred } from "../test/deferred";
import { call } from "../core/bridge";
import { createSerialClient, type SerialClient } from "./serialClient";
import { SerialError } from "./serialErrors";

let client: SerialClient;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
  client = createSerialClient();
});

afterEach(() => native.reset());

async function rejection(promise: Promise<unknown>): Promise<SerialError> {
  const error = await promise.then(
    () => {
      throw new Error("expected a rejection");
    },
    (failure: unknown) => failure,
  );
  expect(error).toBeInstanceOf(SerialError);
  return error as SerialError;
}

describe("request and send", () => {
  it.each<[string, () => Promise<unknown>, Record<string, unknown>]>([
    [
      "a request with defaults",
      () => client.request("QORVEX:INFO?", ["QORVEX:INFO:"], { timeoutMs: 2200 }),
      { command: "QORVEX:INFO?", prefixes: ["QORVEX:INFO:"], timeoutMs: 2200, preserveInput: false },
    ],
    [
      "a fractional time-out, rounded",
      () => client.request("QORVEX:PING", ["QORVEX:PONG"], { timeoutMs: 1499.6, expectedConnectionId: 4 }),
      { command: "QORVEX:PING", prefixes: ["QORVEX:PONG"], timeoutMs: 1500, preserveInput: false, expectedConnectionId: 4 },
    ],
    [
      "kept input and no connection id",
      () => client.request("QORVEX:NOTE_CLEAR", ["QORVEX:NOTE_OK:"], { timeoutMs: 1600, preserveInput: true, expectedConnectionId: null }),
      { command: "QORVEX:NOTE_CLEAR", prefixes: ["QORVEX:NOTE_OK:"], timeoutMs: 1600, preserveInput: true },
    ],
    [
      "a negative time-out, as 0",
      () => client.request("QORVEX:PING", [], { timeoutMs: -20 }),
      { command: "QORVEX:PING", prefixes: [], timeoutMs: 0, preserveInput: false },
    ],
    [
      "send of a ping, waiting for its pong",
      () => client.send("QORVEX:PING"),
      { command: "QORVEX:PING", prefixes: ["QORVEX:PONG"], timeoutMs: 1000, preserveInput: false },
    ],
    [
      "send of a cue, waiting for nothing",
      () => client.send("QORVEX:HAPPY"),
      { command: "QORVEX:HAPPY", prefixes: [], timeoutMs: 1000, preserveInput: false },
    ],
  ])("%s", async (_case, run, args) => {
    native.answer("serial_request", null);
    await run();
    expect(native.calls).toEqual([{ command: "serial_request", args: { args } }]);
  });

  it("returns the reply, or null when none came", async () => {
    native.answerOnce("serial_request", "QORVEX:PONG", null);
    expect(await client.send("QORVEX:PING")).toBe("QORVEX:PONG");
    expect(await client.send("QORVEX:PING")).toBeNull();
  });

  it("refuses a time-out that is not a number without sending anything", async () => {
    const error = await rejection(client.request("QORVEX:PING", ["QORVEX:PONG"], { timeoutMs: Number.NaN }));
    expect(error.code).toBe("INVALID_TIMEOUT");
    expect(native.calls).toEqual([]);
  });

  it("sends the wait with its prefixes and a whole time-out", async () => {
    native.answer("serial_wait_response", "QORVEX:OTA_ABORTED");
    expect(await client.waitResponse(["QORVEX:OTA_ABORTED"], 999.4)).toBe("QORVEX:OTA_ABORTED");
    expect(native.callsOf("serial_wait_response")).toEqual([{ prefixes: ["QORVEX:OTA_ABORTED"], timeoutMs: 999 }]);
  });
});

describe("the queue", () => {
  it("starts a queued call only when the one before it has settled, in call order", async () => {
    const first = deferred<unknown>();
    native.answerOnce("serial_connect", () => first.promise);
    native.answer("serial_request", (args: Record<string, unknown>) => (args.args as { command: string }).command);
    native.answer("serial_disconnect", null);

    const connected = client.connect("COM5");
    const replies = [client.send("QORVEX:A"), client.send("QORVEX:B")];
    const disconnected = client.disconnect();
    await settle();
    expect(native.commands()).toEqual(["serial_connect"]);

    first.resolve({ connectionId: 3, response: "QORVEX:PONG" });
    expect(await connected).toEqual({ connectionId: 3, response: "QORVEX:PONG" });
    expect(await Promise.all(replies)).toEqual(["QORVEX:A", "QORVEX:B"]);
    expect(await disconnected).toBeNull();
    expect(native.commands()).toEqual(["serial_connect", "serial_request", "serial_request", "serial_disconnect"]);
  });

  it("moves on after a failed call, and each caller gets its own outcome", async () => {
    native.answer("serial_connect", failWith("OPEN_FAILED: device not found"));
    native.answer("serial_request", "QORVEX:PONG");
    const connected = client.connect("COM9");
    const pong = client.send("QORVEX:PING");
    expect((await rejection(connected)).code).toBe("OPEN_FAILED");
    expect(await pong).toBe("QORVEX:PONG");
  });

  it("lets the OTA calls, the port list and the status pass a call in flight", async () => {
    const held = deferred<unknown>();
    native.answer("serial_request", () => held.promise);
    native
      .answer("serial_list_ports", [])
      .answer("serial_status", { connected: true, path: "COM5", connectionId: 2, otaActive: true, evidence: "e" })
      .answer("serial_ota_begin_session", null)
      .answer("serial_ota_begin", null)
      .answer("serial_ota_transfer", 4096)
      .answer("serial_ota_end", "QORVEX:OTA_REBOOTING:ota_1")
      .answer("serial_ota_abort", null)
      .answer("serial_ota_end_session", null);
    const inFlight = client.request("QORVEX:INFO?", ["QORVEX:INFO:"], { timeoutMs: 2200 });
    await settle();

    const beginArgs = { beginCommand: "QORVEX:OTA_BEGIN:e30=", targetSlot: "ota_1", imageSize: 4096, releaseId: "r1" };
    const transferArgs = { binaryPath: "C:/fw.bin", imageSize: 4096, windowSize: 1024 };
    const results = await Promise.all([
      client.listPorts(),
      client.status(),
      client.ota.beginSession(),
      client.ota.begin(beginArgs),
      client.ota.transfer(transferArgs),
      client.ota.end(),
      client.ota.abort(),
      client.ota.endSession(),
    ]);
    expect(results.slice(4, 6)).toEqual([4096, "QORVEX:OTA_REBOOTING:ota_1"]);
    expect(native.callsOf("serial_ota_begin")).toEqual([{ args: beginArgs }]);
    expect(native.callsOf("serial_ota_transfer")).toEqual([{ args: transferArgs }]);
    held.resolve(null);
    expect(await inFlight).toBeNull();
  });
});

describe("link-failure listeners", () => {
  it.each<[string, string, boolean]>([
    ["a read failure", "READ_FAILED: The device does not recognize the command.", true],
    ["a stale connection", "NOT_CONNECTED", true],
    ["a system write failure", "WRITE_FAILED: Access is denied.", true],
    ["a write time-out", "WRITE_FAILED: Timed out while writing 0/12 bytes.", false],
    ["a multi-line command", "WRITE_FAILED: Command must be a single line.", false],
    ["an OTA session holding the port", "OTA_SESSION_BUSY", false],
  ])("a request failing with %s", async (_case, text, told) => {
    native.answer("serial_request", failWith(text));
    const heard: SerialError[] = [];
    client.onLinkFailure((error) => heard.push(error));
    const error = await rejection(client.send("QORVEX:PING"));
    expect(error.message).toBe(text);
    expect(heard).toEqual(told ? [error] : []);
  });

  it("tells every listener once, in the order they were added, also for a failed wait", async () => {
    native.answer("serial_wait_response", failWith("READ_FAILED: gone"));
    const heard: string[] = [];
    client.onLinkFailure(() => heard.push("first"));
    client.onLinkFailure(() => heard.push("second"));
    await rejection(client.waitResponse(["QORVEX:PONG"], 100));
    expect(heard).toEqual(["first", "second"]);
  });

  it("tells nobody about a failed connect, status or OTA call", async () => {
    for (const command of ["serial_connect", "serial_status", "serial_ota_transfer", "serial_ota_end"]) {
      native.answer(command, failWith("NOT_CONNECTED"));
    }
    const heard: unknown[] = [];
    client.onLinkFailure((error) => heard.push(error));
    await rejection(client.connect("COM5"));
    await rejection(client.status());
    await rejection(client.ota.transfer({ binaryPath: "x", imageSize: 1, windowSize: 384 }));
    await rejection(client.ota.end());
    expect(heard).toEqual([]);
  });

  it("stops telling a listener once it is removed", async () => {
    native.answer("serial_request", failWith("NOT_CONNECTED"));
    const heard: string[] = [];
    const remove = client.onLinkFailure(() => heard.push("removed"));
    client.onLinkFailure(() => heard.push("kept"));
    remove();
    await rejection(client.send("QORVEX:HAPPY"));
    expect(heard).toEqual(["kept"]);
  });

  it("goes on past a listener that throws, and the caller still gets the serial error", async () => {
    native.answer("serial_request", failWith("READ_FAILED: gone"));
    const heard: string[] = [];
    client.onLinkFailure(() => {
      throw new Error("listener bug");
    });
    client.onLinkFailure(() => heard.push("second"));
    const error = await rejection(client.send("QORVEX:HAPPY"));
    expect(error.code).toBe("READ_FAILED");
    expect(heard).toEqual(["second"]);
  });
});

describe("lastActivityAt", () => {
  it("records when a connect, a request or a wait returned something, and nothing else", async () => {
    native
      .answer("serial_connect", { connectionId: 1, response: "QORVEX:PONG" })
      .answerOnce("serial_request", "QORVEX:PONG", null)
      .answer("serial_wait_response", "QORVEX:OTA_ABORTED")
      .answer("serial_disconnect", null);
    const at = (iso: string) => {
      vi.setSystemTime(new Date(iso));
      return Date.parse(iso);
    };
    expect(client.lastActivityAt()).toBe(0);

    const connectedAt = at("2026-03-01T10:00:01Z");
    await client.connect("COM5");
    expect(client.lastActivityAt()).toBe(connectedAt);

    const pongAt = at("2026-03-01T10:00:02Z");
    await client.send("QORVEX:PING");
    expect(client.lastActivityAt()).toBe(pongAt);

    at("2026-03-01T10:00:03Z");
    await client.send("QORVEX:PING"); // timed out: null
    await client.disconnect();
    expect(client.lastActivityAt()).toBe(pongAt);

    const waitAt = at("2026-03-01T10:00:04Z");
    await client.waitResponse(["QORVEX:OTA_ABORTED"], 1000);
    expect(client.lastActivityAt()).toBe(waitAt);
  });
});

describe("requestAccess", () => {
  it("is granted inside the program without asking the native side", async () => {
    expect(await client.requestAccess()).toBe(true);
    expect(native.calls).toEqual([]);
  });

  it.each<[string, unknown, boolean]>([
    ["granted", true, true],
    ["refused", false, false],
    ["failing", failWith("SecurityError: no port chosen"), false],
  ])("in the browser preview: %s", async (_case, answer, granted) => {
    native.answer("serial_request_access", answer);
    const preview = createSerialClient({ desktop: false, call });
    expect(await preview.requestAccess()).toBe(granted);
    expect(native.commands()).toEqual(["serial_request_access"]);
  });
});
