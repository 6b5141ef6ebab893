import { native } from "../test/desktop";
import { afterEach, describe, expect, it } from "vitest";
import { failWith, settle } from "../test/fakeNative";
import { cutText, installErrorHooks, logDiagnostic } from "./diagnostics";

afterEach(() => native.reset());

function lines(): string[] {
  return native.callsOf("diagnostics_append").map((args) => args.line as string);
}

describe("logDiagnostic", () => {
  it.each([
    ["no data", "app.quit", undefined, "app.quit"],
    ["a text", "webview.rejection", "boom", "webview.rejection boom"],
    ["an object, keys in the caller's order", "storage.recovered", { key: "k", attempts: 3 }, 'storage.recovered {"key":"k","attempts":3}'],
    ["a number", "device.count", 2, "device.count 2"],
  ])("with %s", async (_case, event, data, line) => {
    logDiagnostic(event, data);
    await settle();
    expect(lines()).toEqual([line]);
  });

  it("cuts the line at exactly 1500 code units", async () => {
    logDiagnostic("webview.rejection", "x".repeat(2000));
    await settle();
    expect(lines()[0]).toHaveLength(1500);
    expect(lines()[0].startsWith("webview.rejection xxx")).toBe(true);
  });

  it("swallows a failing diagnostics_append", async () => {
    native.answer("diagnostics_append", failWith("DIAGNOSTICS_UNAVAILABLE: disk full"));
    expect(() => logDiagnostic("app.quit")).not.toThrow();
    await settle();
    expect(lines()).toEqual(["app.quit"]);
  });

  it("still records the event when the data does not serialise", async () => {
    const cycle: Record<string, unknown> = {};
    cycle.self = cycle;
    logDiagnostic("device.connected", cycle);
    await settle();
    expect(lines()).toEqual(["device.connected"]);
  });
});

describe("cutText", () => {
  it.each([
    ["a short text", "abc", 5, "abc"],
    ["a text of exactly the limit", "abcde", 5, "abcde"],
    ["a longer text", "abcdef", 5, "abcde"],
    ["a pair across the limit loses the whole pair", "abcd😀", 5, "abcd"],
    ["a pair inside the limit", "abc😀", 5, "abc😀"],
  ])("%s", (_case, text, max, cut) => {
    expect(cutText(text, max)).toBe(cut);
  });
});

describe("installErrorHooks", () => {
  installErrorHooks();
  installErrorHooks();

  it("logs an uncaught error with the script's file name and line, once", async () => {
    window.dispatchEvent(
      new ErrorEvent("error", { message: "x is not defined", filename: "qorvex://localhost/assets/index-abc.js", lineno: 12 }),
    );
    await settle();
    expect(lines()).toEqual(['webview.error {"message":"x is not defined","at":"index-abc.js:12"}']);
  });

  it("logs an error without a script address as an empty file name", async () => {
    window.dispatchEvent(new ErrorEvent("error", { message: "boom", lineno: 7 }));
    await settle();
    expect(lines()).toEqual(['webview.error {"message":"boom","at":":7"}']);
  });

  it("cuts the message of an error to 300 code units", async () => {
    window.dispatchEvent(new ErrorEvent("error", { message: "m".repeat(400) }));
    await settle();
    expect(lines()).toEqual([`webview.error {"message":"${"m".repeat(300)}","at":":0"}`]);
  });

  it.each([
    ["a plain text", "STORE_UNAVAILABLE: gone", "webview.rejection STORE_UNAVAILABLE: gone"],
    ["an error object", new Error("bad state"), "webview.rejection bad state"],
    ["another value", 404, "webview.rejection 404"],
  ])("logs an unhandled rejection with %s", async (_case, reason, line) => {
    const event = new Event("unhandledrejection") as Event & { reason: unknown };
    event.reason = reason;
    window.dispatchEvent(event);
    await settle();
    expect(lines()).toEqual([line]);
  });
});
