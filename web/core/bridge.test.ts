import { native } from "../test/desktop";
import { afterEach, describe, expect, it, vi } from "vitest";
import { failWith, settle } from "../test/fakeNative";
import { deferred } from "../test/deferred";
import {
  call,
  copyText,
  emitLocal,
  emitTo,
  errorCode,
  errorText,
  isDesktop,
  on,
  openExternal,
  revealInExplorer,
  sourceCommit,
  windowLabel,
} from "./bridge";

afterEach(() => native.reset());

describe("errorCode and errorText", () => {
  const messageError = new Error("SECRET_UNAVAILABLE: The system cannot find the path specified. ");
  it.each([
    ["a code with a detail", "NETWORK: timeout", "NETWORK", "NETWORK: timeout"],
    ["a code with blanks around it", "  INVALID_NAME  ", "INVALID_NAME", "  INVALID_NAME  "],
    ["several colons", "STORE_READ_FAILED: a.json: denied", "STORE_READ_FAILED", "STORE_READ_FAILED: a.json: denied"],
    ["an OTA acknowledgement", "OTA_ACK_timeout: no answer", "OTA_ACK_timeout", "OTA_ACK_timeout: no answer"],
    ["an empty text", "", "", ""],
    ["a text without a code", "Command nope not found", "Command nope not found", "Command nope not found"],
    [
      "an error object",
      messageError,
      "SECRET_UNAVAILABLE",
      "SECRET_UNAVAILABLE: The system cannot find the path specified. ",
    ],
    ["a number", 42, "42", "42"],
    ["null", null, "null", "null"],
    ["undefined", undefined, "undefined", "undefined"],
  ])("%s", (_case, error, code, text) => {
    expect(errorCode(error)).toBe(code);
    expect(errorText(error)).toBe(text);
  });
});

describe("call inside the program", () => {
  it("sends the command with its argument object, an empty one when none is given", async () => {
    native.answer("kv_set", null).answer("os_info", { platform: "windows" });
    await call("kv_set", { key: "a", value: "1" });
    await call("os_info");
    expect(native.calls).toEqual([
      { command: "kv_set", args: { key: "a", value: "1" } },
      { command: "os_info", args: {} },
    ]);
  });

  it("rejects with the command's error text, which errorCode reads", async () => {
    native.answer("vault_read", failWith("SECRET_UNPROTECT_FAILED: bad blob (0x8009000B)"));
    const error = await call("vault_read", { name: "x" }).catch((e: unknown) => e);
    expect(error).toBe("SECRET_UNPROTECT_FAILED: bad blob (0x8009000B)");
    expect(errorCode(error)).toBe("SECRET_UNPROTECT_FAILED");
  });

  it("knows it runs inside the program, in the window the program names", () => {
    expect(isDesktop).toBe(true);
    expect(windowLabel()).toBe("main");
  });

  it("carries the source commit of the build", () => {
    expect(sourceCommit).toMatch(/^[0-9a-f]{40}$/);
  });
});

describe("on inside the program", () => {
  it("listens through the program, delivers payloads and stops after unsubscribing", async () => {
    const got: unknown[] = [];
    const stop = on("tray://action", (payload) => got.push(payload));
    await settle();
    expect(native.callsOf("event:listen")).toEqual([{ event: "tray://action" }]);
    native.emit("tray://action", "open");
    stop();
    await settle();
    native.emit("tray://action", "quit");
    expect(got).toEqual(["open"]);
    expect(native.callsOf("event:unlisten")).toEqual([{ event: "tray://action" }]);
  });

  it("never delivers to a subscription cancelled before its registration completed", async () => {
    const registration = deferred<null>();
    native.answerOnce("event:listen", () => registration.promise.then(() => (native.listening.add("app://quit-requested"), null)));
    const handler = vi.fn();
    const stop = on("app://quit-requested", handler);
    stop();
    registration.resolve(null);
    await settle();
    native.emit("app://quit-requested");
    expect(handler).not.toHaveBeenCalled();
    expect(native.callsOf("event:unlisten")).toEqual([{ event: "app://quit-requested" }]);
  });

  it("shares one registration between listeners of a name and ends it with the last", async () => {
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = on("serial://ota-progress", first);
    const stopSecond = on("serial://ota-progress", second);
    await settle();
    native.emit("serial://ota-progress", { sent: 1 });
    stopFirst();
    await settle();
    expect(native.callsOf("event:unlisten")).toEqual([]);
    native.emit("serial://ota-progress", { sent: 2 });
    stopSecond();
    stopSecond();
    await settle();
    expect(first.mock.calls).toEqual([[{ sent: 1 }]]);
    expect(second.mock.calls).toEqual([[{ sent: 1 }], [{ sent: 2 }]]);
    expect(native.callsOf("event:listen")).toHaveLength(1);
    expect(native.callsOf("event:unlisten")).toHaveLength(1);
  });

  it("asks again after a failed registration", async () => {
    native.answerOnce("event:listen", failWith("not allowed"));
    const lost = vi.fn();
    on("firmware://download", lost);
    await settle();
    const handler = vi.fn();
    on("firmware://download", handler);
    await settle();
    native.emit("firmware://download", 5);
    expect(lost).not.toHaveBeenCalled();
    expect(handler).toHaveBeenCalledWith(5);
  });

  it("does not see page events of emitLocal, which stay inside the page", async () => {
    const handler = vi.fn();
    on("qn://to-main", handler);
    const pageListener = vi.fn();
    window.addEventListener("qorvex:qn://to-main", pageListener);
    await settle();
    emitLocal("qn://to-main", { kind: "ping" });
    expect(handler).not.toHaveBeenCalled();
    expect((pageListener.mock.calls[0][0] as CustomEvent).detail).toEqual({ kind: "ping" });
  });
});

describe("window events and plugins inside the program", () => {
  it.each([
    ["emitTo", () => emitTo("quicknote", "qn://to-window", { a: 1 }), "event:emit_to", { target: "quicknote", event: "qn://to-window", payload: { a: 1 } }],
    ["openExternal", () => openExternal("ms-settings:privacy"), "opener:open_url", { url: "ms-settings:privacy" }],
    ["copyText", () => copyText("hello"), "clipboard:write_text", { text: "hello" }],
    ["revealInExplorer", () => revealInExplorer("C:\\a\\b.png"), "opener:reveal_item_in_dir", { path: "C:\\a\\b.png" }],
  ])("%s sends %s", async (_name, run, command, args) => {
    native.answer(command, null);
    await run();
    expect(native.calls).toEqual([{ command, args }]);
  });

  it("passes a refusal of the opener on to the caller", async () => {
    native.answer("opener:open_url", failWith("URL not allowed"));
    await expect(openExternal("file:///etc/passwd")).rejects.toBe("URL not allowed");
  });
});
