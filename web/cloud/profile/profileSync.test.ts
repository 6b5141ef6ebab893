import { describe, expect, it } from "vitest";
import { PATIENCE_MS } from "../../test/patience";
import { issuedCredential } from "../pairing/testPairing";
import { respond, type CloudAnswer } from "../testCloud";
import { sha256Hex } from "../testVault";
import { profileDocumentPrefix } from "./profileRecord";
import { profileHarness, requestId } from "./testProfile";

const pairedScope = () =>
  sha256Hex(JSON.stringify(["qorvex-profile-principal-v1", "inst-1", "rec-7", "QX-0042"]));

function storedRecord(harness: ReturnType<typeof profileHarness>, scope: string): Record<string, unknown> | undefined {
  const text = harness.documents.text(profileDocumentPrefix + scope);
  return text === undefined ? undefined : (JSON.parse(text) as Record<string, unknown>);
}

// Paired, with the server's name adopted at revision 3.
async function synced(serverName = "Aziza") {
  const harness = profileHarness();
  Object.assign(harness.server, { fullName: serverName, profileRevision: 3 });
  harness.serve();
  harness.paired();
  await harness.sync.synchronize();
  harness.cloud.requests.length = 0;
  return harness;
}

describe("unpaired", () => {
  it("keeps the name on this computer under the scope of the id and the word unpaired, and sends nothing", async () => {
    const harness = profileHarness();
    expect(await harness.sync.save("  Aziza  ")).toBe(true);
    await harness.sync.synchronize();
    const scope = await sha256Hex("inst-1.unpaired");
    expect(harness.state()).toEqual({ fullName: "Aziza", status: "local", serverName: null, scope });
    expect(storedRecord(harness, scope)).toMatchObject({ fullName: "Aziza", pending: true, credentialFingerprint: scope });
    expect(harness.cloud.requests).toEqual([]);
  });

  it.each<[string, string]>([
    ["121 code points", "a".repeat(121)],
    ["a tab", "Aziza\tK"],
    ["only blanks", "  "],
  ])("refuses a name of %s", async (_case, name) => {
    const harness = profileHarness();
    expect(await harness.sync.save(name)).toBe(false);
    expect(harness.state().fullName).toBe("");
  });

  it("has no session without an installation id", async () => {
    const harness = profileHarness();
    harness.vault.identity = null;
    expect(await harness.sync.save("Aziza")).toBe(false);
    expect(harness.state()).toMatchObject({ status: "local", scope: null });
  });
});

describe("after pairing", () => {
  it("the first pass adopts the server's name and revision and sends no update", async () => {
    const harness = await synced("Olim");
    expect(harness.state()).toEqual({ fullName: "Olim", status: "synced", serverName: null, scope: await pairedScope() });
    expect(storedRecord(harness, await pairedScope())).toMatchObject({ fullName: "Olim", revision: 3, pending: false });
    await harness.sync.synchronize();
    expect(harness.routes()).toEqual([]);
  });

  it("a local edit sends one PATCH with the known revision and a lower-case request id, then one GET", async () => {
    const harness = await synced();
    expect(await harness.sync.save("Aziza Karimova")).toBe(true);
    expect(harness.state().status).toBe("pending");
    await harness.sync.synchronize();
    expect(harness.routes()).toEqual(["PATCH devices/profile", "GET devices/profile"]);
    const [patch, get] = harness.cloud.requests;
    expect(patch.json).toEqual({ fullName: "Aziza Karimova", expectedRevision: 3, requestId: requestId.toLowerCase() });
    expect([patch.header("Authorization"), patch.timeoutMs]).toEqual([`Bearer ${issuedCredential}`, 15000]);
    expect([get.header("Cache-Control"), get.timeoutMs]).toEqual(["no-cache", 20000]);
    expect(harness.state().status).toBe("synced");
    expect(storedRecord(harness, await pairedScope())).toMatchObject({ revision: 4, pending: false, submission: null });
  });

  it("leaves a name kept while unpaired under that scope and adopts the server's under the pairing", async () => {
    const harness = profileHarness();
    harness.serve();
    harness.server.fullName = "Olim";
    await harness.sync.save("Aziza");
    await harness.pair();
    await harness.sync.synchronize();
    expect(harness.routes()).toEqual(["GET devices/profile"]);
    expect(harness.state()).toMatchObject({ fullName: "Olim", status: "synced" });
    expect(storedRecord(harness, await sha256Hex("inst-1.unpaired"))).toMatchObject({ fullName: "Aziza", pending: true });
  });

  it("sends a local edit when the server holds no name yet", async () => {
    const harness = profileHarness();
    harness.serve();
    harness.paired();
    await harness.sync.save("Aziza");
    await harness.sync.synchronize();
    expect(harness.routes()).toEqual(["GET devices/profile", "PATCH devices/profile", "GET devices/profile"]);
    expect(harness.server).toEqual({ fullName: "Aziza", profileRevision: 1 });
    expect(harness.state().status).toBe("synced");
  });

  it("enters the conflict when the first fetch finds another name than a pending edit", async () => {
    const harness = profileHarness();
    harness.serve();
    harness.server.fullName = "Olim";
    harness.paired();
    await harness.sync.save("Aziza");
    await harness.sync.synchronize();
    expect(harness.routes()).toEqual(["GET devices/profile"]);
    expect(harness.state()).toMatchObject({ status: "conflict", serverName: "Olim", fullName: "Aziza" });
  });
});

describe("failures", () => {
  it("sends a timed-out update again after the delays with the same request id, and stops after five", async () => {
    const harness = await synced();
    harness.cloud.on("PATCH devices/profile", { fail: "NETWORK: timeout" });
    await harness.sync.save("Aziza K");
    const delays = [2000, 5000, 15000, 60000, 300000];
    for (const [index, delay] of delays.entries()) {
      await harness.sync.synchronize();
      expect(harness.cloud.sent("PATCH devices/profile")).toHaveLength(index + 1);
      harness.clock.now += delay - 1;
      await harness.sync.synchronize();
      expect(harness.cloud.sent("PATCH devices/profile")).toHaveLength(index + 1);
      harness.clock.now += 1;
      expect(harness.state().status).toBe(index < 4 ? "pending" : "failed");
    }
    await harness.sync.synchronize();
    const patches = harness.cloud.sent("PATCH devices/profile");
    expect(patches).toHaveLength(5);
    expect(new Set(patches.map((request) => request.body)).size).toBe(1);

    await harness.sync.retry();
    expect(harness.cloud.sent("PATCH devices/profile")).toHaveLength(6);
  });

  it("a revision conflict shows the server's name until the owner takes it", async () => {
    const harness = await synced();
    harness.server.fullName = "Aziza Server";
    harness.server.profileRevision = 5;
    await harness.sync.save("Aziza Local");
    await harness.sync.synchronize();
    expect(harness.routes()).toEqual(["PATCH devices/profile", "GET devices/profile"]);
    expect(harness.state()).toMatchObject({ status: "conflict", serverName: "Aziza Server", fullName: "Aziza Local" });

    await harness.sync.retry();
    await harness.sync.synchronize();
    expect(harness.routes()).toHaveLength(2);

    await harness.sync.acceptServerVersion();
    expect(harness.state()).toMatchObject({ status: "synced", serverName: null, fullName: "Aziza Server" });
    expect(storedRecord(harness, await pairedScope())).toMatchObject({ revision: 5, conflict: false, pending: false });
  });

  it("a conflict whose fetch fails stands without the server's name", async () => {
    const harness = await synced();
    harness.cloud.on("PATCH devices/profile", respond(409, ""));
    await harness.sync.save("Aziza Local");
    harness.cloud.on("GET devices/profile", { fail: "NETWORK: down" });
    await harness.sync.synchronize();
    expect(harness.state()).toMatchObject({ status: "conflict", serverName: null });
  });

  it.each<[string, CloudAnswer, string]>([
    ["a 404", respond(404, "<html>"), "serverUpgradeRequired"],
    ["a 405", respond(405, ""), "serverUpgradeRequired"],
    ["a 426", respond(426, ""), "serverUpgradeRequired"],
    ["a 401", respond(401, ""), "signInRequired"],
    ["a 403", respond(403, ""), "signInRequired"],
    ["a pairing code", respond(400, { error: { code: "PAIRING_REVOKED" } }), "signInRequired"],
    ["an owner code", respond(400, { error: { code: "PROFILE_OWNER_REQUIRED" } }), "signInRequired"],
    ["a 500", respond(500, ""), "pending"],
    ["a revision of -1", respond(200, { fullName: "A", profileRevision: -1 }), "pending"],
    ["a revision that is text", respond(200, { fullName: "A", profileRevision: "3" }), "pending"],
    ["a name with a line feed", respond(200, { fullName: "A\nB", profileRevision: 1 }), "pending"],
    ["a name with surrounding blanks", respond(200, { fullName: " A ", profileRevision: 1 }), "pending"],
  ])("a first fetch answered with %s", async (_case, answer, status) => {
    const harness = profileHarness();
    harness.cloud.on("GET devices/profile", answer);
    harness.paired();
    await harness.sync.synchronize();
    expect(harness.state().status).toBe(status);
    const record = storedRecord(harness, await pairedScope());
    expect(record).toMatchObject({ attempts: status === "pending" ? 1 : 0, revision: null });
    await harness.sync.synchronize();
    expect(harness.cloud.requests).toHaveLength(1);
  });

  it("a blocked sync starts again on retry and on a new edit", async () => {
    const harness = profileHarness();
    harness.serve();
    harness.cloud.on("GET devices/profile", respond(401, ""), respond(401, ""), () => respond(200, harness.server));
    harness.paired();
    await harness.sync.synchronize();
    await harness.sync.retry();
    expect(harness.state().status).toBe("signInRequired");
    await harness.sync.save("Aziza");
    await harness.sync.synchronize();
    expect(harness.state().status).toBe("synced");
  });

  it.each<[string, CloudAnswer]>([
    ["another name", respond(200, { fullName: "Else", profileRevision: 4 })],
    ["the same revision", respond(200, { fullName: "Aziza K", profileRevision: 3 })],
  ])("an update answered with %s counts as a failure", async (_case, answer) => {
    const harness = await synced();
    harness.cloud.on("PATCH devices/profile", answer);
    await harness.sync.save("Aziza K");
    await harness.sync.synchronize();
    expect(storedRecord(harness, await pairedScope())).toMatchObject({ attempts: 1, pending: true, revision: 3 });
    expect(harness.cloud.sent("GET devices/profile")).toHaveLength(0);
  });

  it("a stored record with 9 attempts loads as 5, failed", async () => {
    const harness = profileHarness();
    harness.paired();
    harness.documents.save(profileDocumentPrefix + (await pairedScope()), { fullName: "Aziza", revision: 2, attempts: 9 });
    await harness.sync.synchronize();
    expect(harness.state()).toMatchObject({ fullName: "Aziza", status: "failed" });
    expect(harness.cloud.requests).toEqual([]);
  });
});

describe("a pairing that changes", () => {
  it("drops the answer of a pass that waited while the device was unpaired", async () => {
    const harness = profileHarness();
    harness.paired();
    let release: (answer: CloudAnswer) => void = () => undefined;
    harness.cloud.on("GET devices/profile", () => new Promise<CloudAnswer>((resolve) => (release = resolve)));
    harness.sync.start();
    await waitUntil(() => harness.cloud.requests.length === 1);
    await harness.pairing.clear();
    release(respond(200, { fullName: "Server Name", profileRevision: 7 }));
    await waitUntil(() => harness.state().status === "local");
    harness.sync.stop();
    const unpairedScope = await sha256Hex("inst-1.unpaired");
    expect(harness.state()).toMatchObject({ scope: unpairedScope, fullName: "" });
    expect(storedRecord(harness, unpairedScope)).toMatchObject({ fullName: "", revision: null });
    expect(storedRecord(harness, await pairedScope())).toMatchObject({ revision: null });
  });

  it("refuses a save for the scope from before an unpairing", async () => {
    const harness = await synced();
    const scope = harness.state().scope!;
    await harness.pairing.clear();
    expect(await harness.sync.save("Aziza K", scope)).toBe(false);
    expect(await harness.sync.save("Aziza K", (await harness.sync.refreshSession(), harness.state().scope!))).toBe(true);
  });

  it("keeps syncing after the vault failed while the session was derived", async () => {
    const harness = profileHarness();
    harness.serve();
    harness.server.fullName = "Aziza";
    harness.paired();
    harness.vault.identityFailure = "VAULT_LOCKED: not yet";
    let rounds = 0;
    harness.sleep.mockImplementation(async () => {
      rounds += 1;
      if (rounds === 2) harness.vault.identityFailure = null;
      if (rounds > 4) harness.sync.stop();
    });
    harness.sync.start();
    await waitUntil(() => rounds > 4);
    expect(harness.state()).toMatchObject({ status: "synced", fullName: "Aziza" });
  });
});

// The digests of the scopes are made off the page's thread, late on a busy machine: the wait
// is bounded by time, not by a count of turns.
async function waitUntil(condition: () => boolean): Promise<void> {
  for (const deadline = Date.now() + PATIENCE_MS; Date.now() < deadline; ) {
    if (condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  throw new Error("the condition did not hold");
}
