import { beforeEach, describe, expect, it } from "vitest";
import { previewCommand } from "./backend";

beforeEach(() => window.localStorage.clear());

describe("preview documents", () => {
  it("keeps documents across loads and forgets removed ones", async () => {
    await previewCommand("kv_set", { key: "a.v1", value: '{"x":1}' });
    await previewCommand("kv_set", { key: "b.v1", value: "2" });
    await previewCommand("kv_remove", { key: "a.v1" });
    expect(await previewCommand("kv_load_all", {})).toEqual({ "b.v1": "2" });
  });

  it.each([
    ["", "INVALID_NAME"],
    [".a", "INVALID_NAME"],
    ["a/b", "INVALID_NAME"],
    ["x".repeat(201), "INVALID_NAME"],
  ])("refuses the key %j with %s", async (key, code) => {
    await expect(previewCommand("kv_set", { key, value: "1" })).rejects.toBe(code);
  });

  it("accepts a key of 200 characters", async () => {
    await expect(previewCommand("kv_set", { key: "k".repeat(200), value: "1" })).resolves.toBeNull();
  });
});

describe("preview document patches", () => {
  const key = "qorvex.native.tasks.v1";
  // Cyrillic, the Uzbek o‘ (U+2018) and an emoji, which is a surrogate pair in the page.
  const text = '{"t":"Привет o‘zbek 😀!"}';
  const digest = async (of: string) => (await previewCommand("sha256_hex", { text: of })) as string;
  const stored = async () => ((await previewCommand("kv_load_all", {})) as Record<string, string>)[key];

  beforeEach(async () => {
    await previewCommand("kv_set", { key, value: text });
  });

  it("applies the edits at UTF-16 offsets and answers the new text's digest", async () => {
    const edits = [
      [6, 6, "Салом"],
      [13, 1, "O"],
      [20, 2, "🎉"],
      [23, 0, "]"],
    ];
    const expected = '{"t":"Салом O‘zbek 🎉!]"}';
    expect(await previewCommand("kv_patch", { key, base: await digest(text), edits })).toEqual({
      digest: await digest(expected),
    });
    expect(await stored()).toBe(expected);
  });

  it("refuses a stale base, a missing document and a bad edit without writing", async () => {
    const base = await digest(text);
    await expect(previewCommand("kv_patch", { key, base: await digest("other"), edits: [] })).rejects.toBe(
      `STORE_PATCH_STALE: ${key}`,
    );
    await expect(previewCommand("kv_patch", { key: "missing.v1", base, edits: [] })).rejects.toBe("STORE_PATCH_STALE: missing.v1");
    for (const [edits, reason] of [
      [[[21, 1, "x"]], "edit 0: at 21 falls inside a surrogate pair"],
      [[[30, 0, "x"]], "edit 0: at 30 is past the end of the text (25 UTF-16 code units)"],
      [[[4, 2, ""], [5, 0, ""]], "edit 1: at 5 is before the end of edit 0 (6): edits must be in ascending order and must not overlap"],
      [[[-1, 0, ""]], "edit 0: at: invalid type: integer `-1`, expected u64"],
      [[[0, 0]], "edit 0: invalid length 2, expected [at, remove, insert]"],
    ] as const) {
      await expect(previewCommand("kv_patch", { key, base, edits })).rejects.toBe(
        `invalid args \`edits\` for command \`kv_patch\`: ${reason}`,
      );
    }
    expect(await stored()).toBe(text);
  });

  it("lets only the first of two patches of one text through", async () => {
    const base = await digest(text);
    const first = previewCommand("kv_patch", { key, base, edits: [[0, 0, "a"]] });
    const second = previewCommand("kv_patch", { key, base, edits: [[0, 0, "b"]] });
    await expect(first).resolves.toEqual({ digest: await digest(`a${text}`) });
    await expect(second).rejects.toBe(`STORE_PATCH_STALE: ${key}`);
    expect(await stored()).toBe(`a${text}`);
  });
});

describe("preview vault and secrets", () => {
  it("shares one item space between text and base64 access", async () => {
    await previewCommand("vault_write", { name: "support-outbox", text: "é" });
    expect(await previewCommand("secret_get", { account: "support-outbox" })).toBe("w6k=");
    await previewCommand("secret_set", { account: "pairing-credential", value: "aGk=" });
    expect(await previewCommand("vault_read", { name: "pairing-credential" })).toBe("hi");
    await previewCommand("secret_delete", { account: "pairing-credential" });
    expect(await previewCommand("vault_read", { name: "pairing-credential" })).toBeNull();
  });

  it.each([
    ["vault_read", { name: "installation-private-key" }, "SECRET_NATIVE_ONLY"],
    ["secret_get", { account: "Upper" }, "SECRET_INVALID_ACCOUNT"],
    ["secret_set", { account: "ok", value: "not base64!" }, "SECRET_INVALID_VALUE"],
  ])("%s %j fails with %s", async (command, args, code) => {
    await expect(previewCommand(command, args)).rejects.toBe(code);
  });
});

describe("the preview's installation", () => {
  // The setup asks for it on the name step and when it confirms a device.
  it("has no id yet, instead of failing", async () => {
    expect(await previewCommand("identity_existing_id", {})).toBeNull();
  });
});
