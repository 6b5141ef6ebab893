import { describe, expect, it } from "vitest";
import { HardwareProofUnavailableError } from "../device/testing";
import { CloudError, cloudErrorText, isCloudError } from "../shared/cloudError";
import { asCall } from "../test/fakeCall";
import { createIdentityClient } from "./identityClient";
import { createSecretTexts } from "./secretTexts";

function vault() {
  const stored = new Map<string, string>();
  const calls: string[] = [];
  const run = asCall(async (command, args = {}) => {
    calls.push(`${command} ${String(args.account ?? args.payload ?? "")}`.trim());
    const account = String(args.account);
    if (command === "secret_get") return stored.get(account) ?? null;
    if (command === "secret_set") return void stored.set(account, String(args.value));
    if (command === "secret_delete") return void stored.delete(account);
    throw `UNKNOWN_COMMAND: ${command}`;
  });
  return { stored, calls, secrets: createSecretTexts(run) };
}

describe("secretTexts", () => {
  it("keeps a text as the base64 of its UTF-8 bytes and reads it back", async () => {
    const { stored, secrets } = vault();
    await secrets.set("pairing-credential", "Qo'rg'on ✓");
    expect(stored.get("pairing-credential")).toBe(btoa(String.fromCharCode(...new TextEncoder().encode("Qo'rg'on ✓"))));
    expect(await secrets.get("pairing-credential")).toBe("Qo'rg'on ✓");
    await secrets.remove("pairing-credential");
    expect(await secrets.get("pairing-credential")).toBeNull();
  });

  it("refuses a stored value that is not base64 with a clear error", async () => {
    const { stored, secrets } = vault();
    stored.set("x", "%%%");
    await expect(secrets.get("x")).rejects.toThrow("SECRET_INVALID");
  });
});

describe("identityClient", () => {
  it.each<[string, unknown, string | null]>([
    ["an identity", { id: "inst-1", publicKey: "AAAA" }, null],
    ["a vault that refuses", "VAULT_LOCKED: no key", "credentialMissing"],
  ])("current with %s", async (_case, answer, kind) => {
    const client = createIdentityClient(asCall(async () => {
      if (typeof answer === "string") throw answer;
      return answer;
    }));
    const outcome = await client.current().then((value) => value, (error: CloudError) => error.kind);
    expect(outcome).toEqual(kind ?? answer);
  });

  it("passes the errors of the id and the signature on unchanged", async () => {
    const client = createIdentityClient(asCall(async (command) => {
      throw `${command === "identity_sign" ? "SIGN_FAILED" : "VAULT_READ"}: no`;
    }));
    await expect(client.existingID()).rejects.toBe("VAULT_READ: no");
    await expect(client.sign("p")).rejects.toBe("SIGN_FAILED: no");
  });
});

describe("the device's proof failure", () => {
  it("is the cloud error of the kind hardwareProofUnavailable", () => {
    const error = new HardwareProofUnavailableError();
    expect(isCloudError(error)).toBe(true);
    expect([error.kind, error.code]).toEqual(["hardwareProofUnavailable", ""]);
    expect(cloudErrorText(error, "onb.err.pairing", (key) => key)).toBe("cloud.hardwareProof");
  });
});
