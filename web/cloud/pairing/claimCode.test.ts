import { describe, expect, it } from "vitest";
import { CloudError } from "../../shared/cloudError";
import { respond } from "../testCloud";
import { acceptClaimCode, claimCodeKey, storeClaimCode } from "./claimCode";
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
    await storeClaimCode(store, "qx-test-code");
    expect(await store.pendingClaimCode()).toBe("qx-test-code");
  });

  it("after a code the cloud refused, a new code starts a new claim that pairs", async () => {
    const { cloud, store, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", respond(403, { error: { code: "CLAIM_CODE_INVALID", message: "CLAIM_CODE_INVALID" } }));
    await storeClaimCode(store, "QX-WRONG");
    await expect(claimDevice("QX-0042", "QX-WRONG", null, prove, env)).rejects.toMatchObject({ code: "CLAIM_CODE_INVALID" });
    expect((await store.pendingRequest())?.claimCode).toBe("QX-WRONG");

    cloud.on("POST devices/pair/claim", respond(200, { credential: issuedCredential }));
    await storeClaimCode(store, "QX-TEST-CODE");
    await claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env);
    expect(await store.credential()).toBe(issuedCredential);
    expect(cloud.sent("POST devices/pair/challenge")).toHaveLength(2);
  });

  it("the same code again keeps the pending claim, to be sent unchanged", async () => {
    const { cloud, store, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", respond(503), respond(200, { credential: issuedCredential }));
    await storeClaimCode(store, "QX-TEST-CODE");
    await expect(claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env)).rejects.toBeInstanceOf(CloudError);
    const pending = await store.pendingRequest();
    await storeClaimCode(store, "QX-TEST-CODE");
    expect(await store.pendingRequest()).toEqual(pending);
    await claimDevice("QX-0042", "QX-TEST-CODE", null, prove, env);
    expect(cloud.sent("POST devices/pair/challenge")).toHaveLength(1);
  });

  it("with a credential stored, a new code drops nothing", async () => {
    const { vault, store } = pairingHarness();
    vault.putText(pairingAccounts.credential, issuedCredential);
    vault.putText(pairingAccounts.request, JSON.stringify({ claimCode: "OLD" }));
    await storeClaimCode(store, "NEW");
    expect(await store.credential()).toBe(issuedCredential);
    expect(await store.pendingClaimCode()).toBe("NEW");
  });
});
