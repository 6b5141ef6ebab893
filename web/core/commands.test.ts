// Checked by the compiler (tsc runs over the tests): each `@ts-expect-error` line must fail to
// type-check, or the run fails. Nothing here reaches a command at run time.
import { describe, expectTypeOf, it } from "vitest";
import { call } from "./bridge";
import type { HttpResponse, ResultOf } from "./commands";

function wrongCalls(): void {
  // @ts-expect-error a command that does not exist
  void call("kv_sett", { key: "k", value: "v" });
  // @ts-expect-error a required argument missing
  void call("kv_set", { key: "k" });
  // @ts-expect-error an argument of the wrong type
  void call("kv_set", { key: "k", value: 1 });
  // @ts-expect-error no argument object where one is required
  void call("vault_read");
  // @ts-expect-error an argument given to a command that takes none
  void call("serial_status", { path: "/dev/ttyACM0" });
  // @ts-expect-error a record's member of the wrong type
  void call("serial_request", { args: { command: "QORVEX:PING", prefixes: "QORVEX:PONG", timeoutMs: 1000, preserveInput: false } });
  // @ts-expect-error a record's required member missing
  void call("firmware_download", { args: { url: "https://x", expectedSize: 1, sha256: "", signature: "", version: "1" } });
  // @ts-expect-error a framework command needs its "module:" prefix
  void call("open_url", { url: "https://example.com" });
}

async function rightCalls(): Promise<void> {
  expectTypeOf(await call("serial_connect", { path: "/dev/ttyACM0" })).toEqualTypeOf<{ connectionId: number; response: string }>();
  expectTypeOf(await call("serial_request", { args: { command: "QORVEX:PING", prefixes: ["QORVEX:PONG"], timeoutMs: 1000, preserveInput: false } })).toEqualTypeOf<string | null>();
  expectTypeOf(await call("app_ready")).toEqualTypeOf<boolean>();
  expectTypeOf(await call("notify", { title: "t", body: "b" })).toEqualTypeOf<null>();
  expectTypeOf(await call("http_request", { request: { method: "GET", url: "https://example.com" } })).toEqualTypeOf<HttpResponse>();
  expectTypeOf(await call("window:is_maximized")).toEqualTypeOf<unknown>();
  expectTypeOf<ResultOf<"kv_load_all">>().toEqualTypeOf<Record<string, string>>();
}

describe("the command map", () => {
  it("is checked by the compiler", () => {
    expectTypeOf(wrongCalls).toBeFunction();
    expectTypeOf(rightCalls).toBeFunction();
  });
});
