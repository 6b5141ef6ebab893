// The bridge in a plain browser, where the preview backend stands in for the program.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { logDiagnostic } from "./diagnostics";
import { call, copyText, emitTo, isDesktop, on, openExternal, revealInExplorer, windowLabel } from "./bridge";

function visit(search: string): void {
  window.history.replaceState(null, "", `/${search}`);
}

beforeEach(() => window.localStorage.clear());
afterEach(() => {
  visit("");
  vi.restoreAllMocks();
});

describe("the bridge in a plain browser", () => {
  it("knows it does not run inside the program", () => {
    expect(isDesktop).toBe(false);
  });

  it.each([
    ["", "main"],
    ["?quicknote", "quicknote"],
    ["?quicknote=1", "quicknote"],
    ["?app&quicknote=", "quicknote"],
    ["?quick=1", "main"],
  ])("the address %j is the window %s", (search, label) => {
    visit(search);
    expect(windowLabel()).toBe(label);
  });

  it.each([
    ["https://qorvex.example/help", true],
    ["http://localhost:5173/", true],
    ["HTTPS://qorvex.example/", false],
    ["ms-settings:privacy", false],
    ["javascript:alert(1)", false],
    [" https://qorvex.example/", false],
  ])("openExternal(%j) opens a new page: %s", async (url, opens) => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternal(url);
    if (opens) expect(open).toHaveBeenCalledWith(url, "_blank", "noopener,noreferrer");
    else expect(open).not.toHaveBeenCalled();
  });

  it("revealInExplorer does nothing", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await expect(revealInExplorer("C:\\x")).resolves.toBeUndefined();
    expect(open).not.toHaveBeenCalled();
  });

  it("copyText uses the browser clipboard when there is one", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    await copyText("note");
    expect(writeText).toHaveBeenCalledWith("note");
    vi.unstubAllGlobals();
  });

  it("delivers emitTo to the page's own on handlers, which play every window", async () => {
    const handler = vi.fn();
    const stop = on("qn://to-main", handler);
    await emitTo("main", "qn://to-main", { kind: "saved", id: 3 });
    stop();
    await emitTo("main", "qn://to-main", { kind: "late" });
    expect(handler.mock.calls).toEqual([[{ kind: "saved", id: 3 }]]);
  });

  it("answers commands from the preview backend", async () => {
    await call("kv_set", { key: "qorvex.native.tasks.v1", value: "[1]" });
    expect(await call("kv_load_all")).toEqual({ "qorvex.native.tasks.v1": "[1]" });
    await expect(call("kv_set", { key: ".hidden", value: "1" })).rejects.toBe("INVALID_NAME");
    // A name outside the map does not compile; the page is untrusted, so the backend is asked anyway.
    const callAnyName = call as (command: string) => Promise<unknown>;
    await expect(callAnyName("no_such_command")).rejects.toBe("Command no_such_command not found");
  });

  it("writes no diagnostics: a browser has no log", async () => {
    const traced: unknown[] = [];
    vi.spyOn(console, "debug").mockImplementation((first: unknown) => traced.push(first));
    logDiagnostic("app.quit", { why: "test" });
    await call("os_info");
    expect(traced).toEqual(["[preview] os_info"]);
  });
});
