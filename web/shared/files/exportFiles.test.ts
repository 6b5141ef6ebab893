import { describe, expect, it, vi } from "vitest";
import type { CallCommand } from "../../core/bridge";
import { openImageFile, saveExportFile } from "./exportFiles";

function fakeCall(answers: Record<string, unknown>) {
  const calls: Array<[string, unknown]> = [];
  const call = vi.fn(async (command: string, args?: unknown) => {
    calls.push([command, args]);
    const answer = answers[command];
    if (answer instanceof Error) throw answer.message;
    return answer;
  }) as unknown as CallCommand;
  return { call, calls };
}

const PNG = [{ name: "PNG", extensions: ["png"] }];

describe("saving an export", () => {
  it("writes the bytes as base64 to the path the save dialog chose", async () => {
    const { call, calls } = fakeCall({ "path:resolve_directory": "/home/a/Pictures", "dialog:save": "/home/a/Moment.png", file_save: null });
    expect(await saveExportFile("Qorvex-Moment.png", new Uint8Array([0, 255, 7]), PNG, "Save", call)).toBe(true);
    expect(calls).toEqual([
      ["path:resolve_directory", { directory: "Picture" }],
      ["dialog:save", { defaultPath: "/home/a/Pictures/Qorvex-Moment.png", filters: PNG, title: "Save" }],
      ["file_save", { path: "/home/a/Moment.png", data: "AP8H" }],
    ]);
  });

  it("writes nothing when the dialog is cancelled, and passes a failed write on", async () => {
    const cancelled = fakeCall({ "dialog:save": null });
    expect(await saveExportFile("a.png", new Uint8Array([1]), PNG, "Save", cancelled.call)).toBe(false);
    expect(cancelled.calls.map(([command]) => command).filter((command) => command !== "path:resolve_directory")).toEqual(["dialog:save"]);
    const failing = fakeCall({ "dialog:save": "/x/a.png", file_save: new Error("FILE_WRITE_FAILED: No space left on device (os error 28)") });
    await expect(saveExportFile("a.png", new Uint8Array([1]), PNG, "Save", failing.call)).rejects.toMatch(/^FILE_WRITE_FAILED/);
  });
});

describe("the folder a save dialog opens in", () => {
  const PDF = [{ name: "PDF", extensions: ["pdf"] }];
  // What the system names each known folder; a missing entry is a folder it does not know.
  it.each([
    ["an image in the pictures folder", PNG, { Picture: "/home/a/Pictures", Home: "/home/a" }, "/home/a/Pictures/Qorvex-Moment.png"],
    ["the report in the documents folder", PDF, { Document: "/home/a/Documents", Home: "/home/a" }, "/home/a/Documents/Qorvex-Moment.png"],
    ["the home folder when the system names no pictures folder", PNG, { Home: "/home/a/" }, "/home/a/Qorvex-Moment.png"],
    ["a Windows folder with its own separator", PNG, { Picture: "C:\\Users\\a\\Pictures" }, "C:\\Users\\a\\Pictures\\Qorvex-Moment.png"],
    ["the bare name only when no folder is known", PDF, {}, "Qorvex-Moment.png"],
  ])("%s", async (_, filters, folders: Record<string, string>, defaultPath) => {
    const calls: Array<[string, unknown]> = [];
    const call = (async (command: string, args?: { directory?: string }) => {
      calls.push([command, args]);
      if (command !== "path:resolve_directory") return null;
      const folder = folders[args?.directory ?? ""];
      if (folder === undefined) throw `the folder "${args?.directory}" is not known on this system`;
      return folder;
    }) as unknown as CallCommand;
    await saveExportFile("Qorvex-Moment.png", new Uint8Array([1]), filters, "Save", call);
    expect(calls.find(([command]) => command === "dialog:save")?.[1]).toMatchObject({ defaultPath });
  });
});

describe("opening an image", () => {
  it.each([
    ["/home/a/shot.png", "shot.png"],
    ["C:\\Users\\a\\shot one.jpg", "shot one.jpg"],
    [["/tmp/"], "image"],
  ])("reads %j with its limit and names it %j", async (chosen, name) => {
    const { call, calls } = fakeCall({ "dialog:open": chosen, file_read: "AP8H" });
    expect(await openImageFile(PNG, 20971520, call)).toEqual({ name, bytes: new Uint8Array([0, 255, 7]) });
    expect(calls[1][1]).toMatchObject({ maxBytes: 20971520 });
  });

  it.each([[null], [[]], [["/a.png", "/b.png"]]])("returns nothing when the dialog answers %j", async (chosen) => {
    const { call, calls } = fakeCall({ "dialog:open": chosen });
    expect(await openImageFile(PNG, 10, call)).toBeNull();
    expect(calls).toHaveLength(1);
  });

  it("passes the program's refusal of a large file on", async () => {
    const { call } = fakeCall({ "dialog:open": "/big.png", file_read: new Error("FILE_TOO_LARGE") });
    await expect(openImageFile(PNG, 10, call)).rejects.toBe("FILE_TOO_LARGE");
  });
});
