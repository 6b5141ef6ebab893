import { describe, expect, it, vi } from "vitest";
import { CloudError } from "../../shared/cloudError";
import { respond, type CloudAnswer } from "../testCloud";
import { signatureOf } from "../testVault";
import { claimDevice } from "./claimDevice";
import { pairingAccounts } from "./pairingStore";
import { devicePairProof, issuedCredential, pairingHarness } from "./testPairing";

async function outcome(run: Promise<void>): Promise<string> {
  return run.then(
    () => "paired",
    (error: unknown) =>
      error instanceof CloudError
        ? [error.kind, error.code, error.message === error.kind ? "" : error.message].join(" ").trim()
        : String(error),
  );
}

describe("a first pairing", () => {
  it("asks one challenge, one device proof and one claim, then keeps only the credential", async () => {
    const { cloud, vault, env, store, prove } = pairingHarness();
    vault.putText(pairingAccounts.claimCode, "ab-12 cd");
    cloud.on("POST devices/pair/claim", respond(200, { credential: issuedCredential }));
    const changed = vi.fn();
    store.onPairingChanged(changed);

    await claimDevice("QX-0042", "ab-12 cd", "  Aziza Karimova ", prove, env);

    expect(cloud.requests.map((request) => request.route)).toEqual(["POST devices/pair/challenge", "POST devices/pair/claim"]);
    expect(cloud.requests[0].json).toEqual({ serial: "QX-0042", installationId: "inst-1" });
    expect(prove.mock.calls).toEqual([["nonce-1", "inst-1"]]);
    const proofText = ["qorvex-claim-v1", "ch-nonce-1", "nonce-1", "QX-0042", "inst-1", "UFVCS0VZ", "AB12CD", "Aziza Karimova"].join("\n");
    const claim = cloud.requests[1];
    expect(claim.body).toBe(JSON.stringify({
      serial: "QX-0042",
      installationId: "inst-1",
      challengeId: "ch-nonce-1",
      nonce: "nonce-1",
      claimCode: "ab-12 cd",
      hardwareProof: devicePairProof,
      publicKey: "UFVCS0VZ",
      deviceName: "aziza-laptop",
      appVersion: "1.1.4",
      fullName: "Aziza Karimova",
      installationProof: signatureOf(proofText),
    }));
    expect(claim.timeoutMs).toBe(15000);
    expect([...vault.secrets.keys()]).toEqual([pairingAccounts.credential]);
    expect(vault.text(pairingAccounts.credential)).toBe(issuedCredential);
    expect(changed).toHaveBeenCalledTimes(1);
  });

  it.each<[string, string, string]>([
    ["an empty host name", "", "Windows PC"],
    ["a long host name", "h".repeat(200), "h".repeat(128)],
  ])("names the computer for %s", async (_case, hostName, deviceName) => {
    const { cloud, vault, env, prove } = pairingHarness();
    vault.hostName = hostName;
    cloud.on("POST devices/pair/claim", respond(200, { credential: issuedCredential }));
    await claimDevice("QX-0042", "CODE", null, prove, env);
    const claim = cloud.sent("POST devices/pair/claim")[0].json as Record<string, unknown>;
    expect(claim.deviceName).toBe(deviceName);
    expect("fullName" in claim).toBe(false);
    expect(claim.installationProof).toBe(signatureOf(["qorvex-claim-v1", "ch-nonce-1", "nonce-1", "QX-0042", "inst-1", "UFVCS0VZ", "CODE", ""].join("\n")));
  });

  it("refuses a full name with a tab before asking the cloud", async () => {
    const { cloud, env, prove } = pairingHarness();
    expect(await outcome(claimDevice("QX-0042", "CODE", "Aziza\tK", prove, env))).toBe("invalidResponse");
    expect(cloud.requests).toEqual([]);
  });
});

describe("the challenge", () => {
  it.each<[string, Record<string, unknown>, string]>([
    ["another protocol", { installationProofVersion: "qorvex-claim-v2" }, "rejected PAIRING_SERVER_UPGRADE_REQUIRED cloud.serverUpgrade"],
    ["a proof that is not required", { installationProofRequired: "true" }, "rejected PAIRING_SERVER_UPGRADE_REQUIRED cloud.serverUpgrade"],
    ["a payload one character off", { proofPayload: "nonce-1.QX-0042.inst-2" }, "invalidResponse"],
    ["no nonce", { nonce: 7, proofPayload: "7.QX-0042.inst-1" }, "invalidResponse"],
  ])("with %s ends the pairing before the device is asked", async (_case, fields, expected) => {
    const { vault, env, prove } = pairingHarness(fields);
    expect(await outcome(claimDevice("QX-0042", "CODE", null, prove, env))).toBe(expected);
    expect(prove).not.toHaveBeenCalled();
    expect(vault.secrets.size).toBe(0);
  });

  it("passes the device's failure on and stores nothing", async () => {
    const { env, vault, prove } = pairingHarness();
    prove.mockRejectedValue(new CloudError("hardwareProofUnavailable"));
    expect(await outcome(claimDevice("QX-0042", "CODE", null, prove, env))).toBe("hardwareProofUnavailable");
    expect(vault.secrets.size).toBe(0);
  });
});

describe("claims that fail", () => {
  it.each<[string, CloudAnswer[], number, string]>([
    ["unavailable once, then a credential", [{ fail: "NETWORK: reset" }, respond(200, { credential: issuedCredential })], 2, "paired"],
    ["unavailable twice", [{ fail: "NETWORK: reset" }, { fail: "NETWORK: timeout" }], 2, "unavailable NETWORK NETWORK: timeout"],
    ["a 400", [respond(400, "")], 1, "rejected PAIRING_SERVER_UPGRADE_REQUIRED cloud.upgrade"],
    ["a 426", [respond(426, "")], 1, "rejected PAIRING_SERVER_UPGRADE_REQUIRED cloud.upgrade"],
    ["a 404 with a code of its own", [respond(404, { error: { code: "DEVICE_UNKNOWN", message: "Nope." } })], 1, "rejected DEVICE_UNKNOWN Nope."],
    ["a used code", [respond(409, { error: { code: "CLAIM_CODE_USED" } })], 1, "rejected CLAIM_CODE_USED"],
    ["no credential", [respond(200, { credential: "" })], 1, "invalidResponse"],
  ])("%s", async (_case, answers, claims, expected) => {
    const { cloud, vault, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", ...answers);
    expect(await outcome(claimDevice("QX-0042", "CODE", null, prove, env))).toBe(expected);
    const sent = cloud.sent("POST devices/pair/claim");
    expect(sent).toHaveLength(claims);
    expect(new Set(sent.map((request) => request.body)).size).toBe(1);
    if (expected !== "paired") expect(vault.text(pairingAccounts.request)).toBe(sent[0].body);
  });

  it("sends the stored claim again on the next pairing, without a new challenge", async () => {
    const { cloud, vault, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", { fail: "NETWORK: a" }, { fail: "NETWORK: b" }, respond(200, { credential: issuedCredential }));
    await claimDevice("QX-0042", "CODE", "Aziza", prove, env).catch(() => undefined);
    await claimDevice("QX-0042", "CODE", "Someone Else", prove, env);
    expect(cloud.sent("POST devices/pair/challenge")).toHaveLength(1);
    const bodies = cloud.sent("POST devices/pair/claim").map((request) => request.body);
    expect(bodies).toHaveLength(3);
    expect(new Set(bodies).size).toBe(1);
    expect(vault.text(pairingAccounts.credential)).toBe(issuedCredential);
  });

  it.each<[string, string, string, { id: string; publicKey: string }]>([
    ["another device", "QX-0099", "CODE", { id: "inst-1", publicKey: "UFVCS0VZ" }],
    ["another code", "QX-0042", "OTHER", { id: "inst-1", publicKey: "UFVCS0VZ" }],
    ["another key", "QX-0042", "CODE", { id: "inst-1", publicKey: "TkVX" }],
  ])("a stored claim for %s is not sent", async (_case, serial, code, identity) => {
    const { cloud, vault, env, prove } = pairingHarness();
    cloud.on("POST devices/pair/claim", { fail: "NETWORK: a" });
    await claimDevice("QX-0042", "CODE", null, prove, env).catch(() => undefined);
    const requests = cloud.requests.length;
    vault.identity = identity;
    expect(await outcome(claimDevice(serial, code, null, prove, env))).toBe("rejected CLAIM_RETRY_MISMATCH cloud.retryMismatch");
    expect(cloud.requests).toHaveLength(requests);
  });

  it("replaces a stored claim that does not parse", async () => {
    const { cloud, vault, env, prove } = pairingHarness();
    vault.putText(pairingAccounts.request, "{not json");
    cloud.on("POST devices/pair/claim", { fail: "NETWORK: a" });
    await claimDevice("QX-0042", "CODE", null, prove, env).catch(() => undefined);
    expect(JSON.parse(vault.text(pairingAccounts.request)!)).toMatchObject({ serial: "QX-0042", nonce: "nonce-1" });
    expect(vault.text(pairingAccounts.originalRequest)).toBeNull();
  });
});

describe("a challenge the cloud no longer knows", () => {
  it.each<[string, CloudAnswer[], string]>([
    ["then accepted", [respond(400, { error: { code: "PAIR_CHALLENGE_INVALID" } }), respond(200, { credential: issuedCredential })], "paired"],
    ["twice", [respond(400, { error: { code: "PAIR_CHALLENGE_INVALID" } })], "rejected PAIRING_RECOVERY_REQUIRED cloud.recovery"],
  ])("%s", async (_case, answers, expected) => {
    const { cloud, vault, env, prove } = pairingHarness();
    vault.hostName = "first-name";
    cloud.on("POST devices/pair/claim", ...answers);
    const run = claimDevice("QX-0042", "CODE", "Aziza", prove, env);
    expect(await outcome(run)).toBe(expected);
    const [first, second] = cloud.sent("POST devices/pair/claim").map((request) => request.json as Record<string, unknown>);
    expect(cloud.sent("POST devices/pair/challenge")).toHaveLength(2);
    expect(prove).toHaveBeenCalledTimes(2);
    expect(second).toMatchObject({ nonce: "nonce-2", deviceName: "first-name", appVersion: "1.1.4", fullName: "Aziza" });
    if (expected === "paired") {
      expect([...vault.secrets.keys()]).toEqual([pairingAccounts.credential]);
    } else {
      expect(JSON.parse(vault.text(pairingAccounts.originalRequest)!)).toEqual(first);
      expect(JSON.parse(vault.text(pairingAccounts.request)!)).toEqual(second);
    }
  });
});

describe("a claim whose ground changed while it ran", () => {
  it.each<[string, (harness: ReturnType<typeof pairingHarness>) => void]>([
    ["a new identity", ({ vault }) => (vault.identity = { id: "inst-1", publicKey: "TkVX" })],
    ["a failing identity", ({ vault }) => (vault.identityFailure = "VAULT_LOCKED: gone")],
    ["another stored claim", ({ vault }) => vault.putText(pairingAccounts.request, JSON.stringify({ serial: "x" }))],
  ])("stores no credential after %s", async (_case, change) => {
    const harness = pairingHarness();
    harness.cloud.on("POST devices/pair/claim", () => {
      change(harness);
      return respond(200, { credential: issuedCredential });
    });
    expect(await outcome(claimDevice("QX-0042", "CODE", null, harness.prove, harness.env))).toBe("credentialMissing");
    expect(harness.vault.text(pairingAccounts.credential)).toBeNull();
  });
});
