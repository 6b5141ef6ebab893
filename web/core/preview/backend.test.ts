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
