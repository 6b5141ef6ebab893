import { describe, expect, it, vi } from "vitest";
import { CloudError } from "../../shared/cloudError";
import { createSecretTexts } from "../secretTexts";
import { credentialFor, FakeVault } from "../testVault";
import type { ClaimRequest } from "./claimRequest";
import { parseCredentialPayload } from "./credential";
import { createPairingStore, pairingAccounts } from "./pairingStore";

const payload = { type: "qorvex-pairing", installationId: "inst-1", installationRecordId: "rec-7", deviceId: "QX-0042" };

describe("the credential's payload", () => {
  it.each<[string, string, boolean, string | null]>([
    ["a credential of this installation", credentialFor(payload), true,
      '["qorvex-profile-principal-v1","inst-1","rec-7","QX-0042"]'],
    ["padded base64url", credentialFor(payload).replace(".signature", "==.signature"), true,
      '["qorvex-profile-principal-v1","inst-1","rec-7","QX-0042"]'],
    ["another installation", credentialFor({ ...payload, installationId: "inst-2" }), false, null],
    ["another type", credentialFor({ ...payload, type: "session" }), false, null],
    ["a record id of 129 characters", credentialFor({ ...payload, installationRecordId: "r".repeat(129) }), true, null],
    ["a record id of 128 characters", credentialFor({ ...payload, installationRecordId: "r".repeat(128) }), true,
      JSON.stringify(["qorvex-profile-principal-v1", "inst-1", "r".repeat(128), "QX-0042"])],
    ["an empty device id", credentialFor({ ...payload, deviceId: "" }), true, null],
    ["a numeric device id", credentialFor({ ...payload, deviceId: 42 }), true, null],
    ["four parts", `${credentialFor(payload)}.more`, false, null],
    ["a payload that is a list", `a.${btoa("[1]")}.c`, false, null],
    ["a payload that is not base64url", "a.%%%.c", false, null],
  ])("%s", (_case, credential, belongs, binding) => {
    const store = createPairingStore(createSecretTexts(new FakeVault().cloud.transport.call));
    expect(store.belongsTo(credential, "inst-1")).toBe(belongs);
    expect(store.principalBinding(credential, "inst-1")).toBe(binding);
  });

  it("refuses a credential longer than 16384 characters", () => {
    const credential = credentialFor({ ...payload, pad: "" });
    const padded = credentialFor({ ...payload, pad: "x".repeat(16384 - credential.length + 1) });
    expect(padded.length).toBeGreaterThan(16384);
    expect(parseCredentialPayload(padded)).toBeNull();
    expect(parseCredentialPayload(padded.slice(0, 16384))).toBeNull();
    expect(parseCredentialPayload(credential)).toMatchObject(payload);
  });
});

function setup() {
  const vault = new FakeVault();
  const store = createPairingStore(createSecretTexts(vault.cloud.transport.call));
  return { vault, store };
}

const request: ClaimRequest = {
  serial: "QX-0042",
  installationId: "inst-1",
  challengeId: "ch-1",
  nonce: "n-1",
  claimCode: "CODE",
  hardwareProof: "ab".repeat(32),
  publicKey: "UFVCS0VZ",
  deviceName: "pc",
  appVersion: "1.1.4",
  installationProof: "c2ln",
};

describe("pairingStore", () => {
  it("gives the credential only to the installation it was issued to", async () => {
    const { vault, store } = setup();
    vault.putText(pairingAccounts.credential, credentialFor(payload));
    expect(await store.credentialFor("inst-1")).toBe(credentialFor(payload));
    expect(await store.credentialFor("inst-2")).toBeNull();
  });

  it("keeps the first claim aside once when a new challenge replaces it", async () => {
    const { vault, store } = setup();
    await store.savePendingRequest(request);
    await store.savePendingRequest({ ...request, challengeId: "ch-2", nonce: "n-2" });
    await store.savePendingRequest({ ...request, challengeId: "ch-3", nonce: "n-3" });
    expect(JSON.parse(vault.text(pairingAccounts.originalRequest)!)).toEqual(request);
    expect(await store.pendingRequest()).toEqual({ ...request, challengeId: "ch-3", nonce: "n-3" });
  });

  it.each<[string, Partial<ClaimRequest>]>([
    ["another device", { serial: "QX-0099" }],
    ["another code", { claimCode: "OTHER" }],
    ["another owner", { fullName: "Aziza" }],
    ["another key", { publicKey: "TkVX" }],
  ])("refuses to replace a claim by one for %s and writes nothing", async (_case, change) => {
    const { vault, store } = setup();
    await store.savePendingRequest(request);
    const before = new Map(vault.secrets);
    const error = await store.savePendingRequest({ ...request, nonce: "n-2", ...change }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CloudError);
    expect((error as CloudError).kind).toBe("credentialMissing");
    expect(vault.secrets).toEqual(before);
  });

  it("removes every secret when unpaired and when paired, and tells the listeners each time", async () => {
    const { vault, store } = setup();
    const listener = vi.fn();
    const removeListener = store.onPairingChanged(listener);
    for (const account of Object.values(pairingAccounts)) vault.putText(account, "x");
    await store.saveCredential("c.d.e");
    expect([...vault.secrets.keys()]).toEqual([pairingAccounts.credential]);
    await store.clear();
    expect(vault.secrets.size).toBe(0);
    expect(listener).toHaveBeenCalledTimes(2);
    removeListener();
    await store.clear();
    expect(listener).toHaveBeenCalledTimes(2);
  });
});
