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
    const { call, calls } = fakeCall({ "dialog:save": "/home/a/Moment.png", file_save: null });
    expect(await saveExportFile("Qorvex-Moment.png", new Uint8Array([0, 255, 7]), PNG, "Save", call)).toBe(true);
    expect(calls).toEqual([
      ["dialog:save", { defaultPath: "Qorvex-Moment.png", filters: PNG, title: "Save" }],
      ["file_save", { path: "/home/a/Moment.png", data: "AP8H" }],
    ]);
  });

  it("writes nothing when the dialog is cancelled, and passes a failed write on", async () => {
    const cancelled = fakeCall({ "dialog:save": null });
    expect(await saveExportFile("a.png", new Uint8Array([1]), PNG, "Save", cancelled.call)).toBe(false);
    expect(cancelled.calls.map(([command]) => command)).toEqual(["dialog:save"]);
    const failing = fakeCall({ "dialog:save": "/x/a.png", file_save: new Error("FILE_WRITE_FAILED: No space left on device (os error 28)") });
    await expect(saveExportFile("a.png", new Uint8Array([1]), PNG, "Save", failing.call)).rejects.toMatch(/^FILE_WRITE_FAILED/);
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
