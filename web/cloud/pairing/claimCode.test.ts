import { describe, expect, it } from "vitest";
import { CloudError } from "../../shared/cloudError";
import { respond } from "../testCloud";
import { acceptClaimCode, claimCodeKey, claimForgettingRefusal, storeClaimCode } from "./claimCode";
import { claimDevice } from "./claimDevice";
import { pairingAccounts } from "./pairingStore";
import { issuedCredential, pairingHarness } from "./testPairing";

describe("a typed claim code", () => {
  it.each<[string, string, string | null]>([
    ["spaces inside and around", "  QX 7K2M 9PLD ", "QX 7K2M 9PLD"],
    ["dashes", "QX-TEST-CODE", "QX-TEST-CODE"],
    ["lower case", "qx-test-code", "qx-test-code"],
    ["a letter outside A-Z beside a digit", "é9", "é9"],
    ["only punctuation", "-- . / --", null],
    ["only blanks", "   \t", null],
    ["nothing", "", null],
  ])("with %s is kept as typed, trimmed, or refused", (_case, typed, accepted) => {
    expect(acceptClaimCode(typed)).toBe(accepted);
  });

  it.each([
    ["qx-test code", "QXTESTCODE"],
    ["ab-12 cd", "AB12CD"],
    ["é9", "9"],
  ])("%j reads as %j in the claim", (typed, key) => {
    expect(claimCodeKey(typed)).toBe(key);
  });
});

describe("storing a typed code", () => {
  it("writes the pending claim code", async () => {
    const { store } = pairingHarness();
    await storeClaimCode(store, "qx-test-code", "QX-0042");
    expect(await store.pendingClaimCode()).toBe("qx-test-code");
  });

  it("after a code the cloud refused, a new code starts a new claim that pairs", async () => {
    const { cloud, store, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", respond(403, { error: { code: "CLAIM_CODE_INVALID", message: "CLAIM_CODE_INVALID" } }));
    await storeClaimCode(store, "QX-WRONG", "QX-0042");
    await expect(claimDevice("QX-0042", "QX-WRONG", null, prove, env)).rejects.toMatchObject({ code: "CLAIM_CODE_INVALID" });
    expect((await store.pendingRequest())?.claimCode).toBe("QX-WRONG");

    cloud.on("POST devices/pair/claim", respond(200, { credential: issuedCredential }));
    await storeClaimCode(store, "QX-TEST-CODE", "QX-0042");
    await claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env);
    expect(await store.credential()).toBe(issuedCredential);
    expect(cloud.sent("POST devices/pair/challenge")).toHaveLength(2);
  });

  it("the same code again keeps the pending claim, to be sent unchanged", async () => {
    const { cloud, store, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", respond(503), respond(200, { credential: issuedCredential }));
    await storeClaimCode(store, "QX-TEST-CODE", "QX-0042");
    await expect(claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env)).rejects.toBeInstanceOf(CloudError);
    const pending = await store.pendingRequest();
    await storeClaimCode(store, "QX-TEST-CODE", "QX-0042");
    expect(await store.pendingRequest()).toEqual(pending);
    await claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env);
    expect(cloud.sent("POST devices/pair/challenge")).toHaveLength(1);
  });

  // Typing the code again is the way out of a claim left pending for another device.
  it("the same code for another device starts a new claim that pairs", async () => {
    const { cloud, store, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", respond(503), respond(200, { credential: issuedCredential }));
    await storeClaimCode(store, "QX-TEST-CODE", "QX-0001");
    await expect(claimDevice("QX-0001", "QX-TEST-CODE", null, prove, env)).rejects.toMatchObject({ kind: "rejected" });
    await expect(claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env)).rejects.toMatchObject({ code: "CLAIM_RETRY_MISMATCH" });

    await storeClaimCode(store, "QX-TEST-CODE", "QX-0042");
    await claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env);
    expect(await store.credential()).toBe(issuedCredential);
    expect((cloud.sent("POST devices/pair/claim").at(-1)?.json as { serial: string }).serial).toBe("QX-0042");
  });

  it("with a credential stored, a new code drops nothing", async () => {
    const { vault, store } = pairingHarness();
    vault.putText(pairingAccounts.credential, issuedCredential);
    vault.putText(pairingAccounts.request, JSON.stringify({ claimCode: "OLD" }));
    await storeClaimCode(store, "NEW", "QX-0042");
    expect(await store.credential()).toBe(issuedCredential);
    expect(await store.pendingClaimCode()).toBe("NEW");
  });
});

describe("a pairing that fails", () => {
  const refusal = (status: number, code?: string) =>
    respond(status, code === undefined ? "" : { error: { code, message: code } });

  // Refused: the same claim would only be refused again, so the person is asked for a code.
  // Kept: the cloud failed or asked for something else; the claim goes out again later.
  it.each<[string, boolean, ReturnType<typeof respond>]>([
    ["a claim code the cloud refused", true, refusal(403, "CLAIM_CODE_INVALID")],
    ["a device proof the cloud refused", true, refusal(403, "HARDWARE_PROOF_INVALID")],
    ["a 403 without a body", true, refusal(403)],
    ["a 500 without a body", false, refusal(500)],
    ["a 503 with a cloud code", false, refusal(503, "MAINTENANCE")],
    ["a 429", false, refusal(429)],
    ["a claim the server must be updated for", false, refusal(426)],
    ["no answer at all", false, { fail: "NETWORK: connection refused" }],
  ])("after %s, the code and its claim are forgotten: %s", async (_case, forgotten, answer) => {
    const { cloud, store, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", answer, answer);
    await storeClaimCode(store, "QX-TEST-CODE", "QX-0042");
    const pairing = claimForgettingRefusal(store, () => claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env));
    await expect(pairing).rejects.toBeInstanceOf(CloudError);
    expect([await store.pendingClaimCode(), (await store.pendingRequest())?.claimCode ?? null]).toEqual(
      forgotten ? [null, null] : ["QX-TEST-CODE", "QX-TEST-CODE"],
    );
  });

  it("keeps a stored credential when it forgets a refused claim", async () => {
    const { cloud, vault, store, env, prove } = pairingHarness();
    vault.putText(pairingAccounts.credential, "other.installation.credential");
    cloud.on("POST devices/pair/claim", refusal(403, "CLAIM_CODE_INVALID"));
    await storeClaimCode(store, "QX-WRONG", "QX-0042");
    await expect(claimForgettingRefusal(store, () => claimDevice("QX-0042", "QX-WRONG", null, prove, env))).rejects.toThrow();
    expect([await store.credential(), await store.pendingClaimCode()]).toEqual(["other.installation.credential", null]);
  });
});
