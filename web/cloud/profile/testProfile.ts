// ProfileSync over a fake cloud whose profile keeps a name and a revision, the fake vault,
// and a document client of its own.
import { vi } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import { createIdentityClient } from "../identityClient";
import { createPairingStore, pairingAccounts } from "../pairing/pairingStore";
import { issuedCredential } from "../pairing/testPairing";
import { createSecretTexts } from "../secretTexts";
import { FakeCloud, respond, type CloudAnswer, type SentRequest } from "../testCloud";
import { FakeVault } from "../testVault";
import { createProfileApi } from "./profileApi";
import { ProfileSync } from "./profileSync";

export const requestId = "8F14E45F-CEEA-4E7A-9B3C-2B1A0C9D8E7F";

export function profileHarness() {
  const cloud = new FakeCloud();
  const vault = new FakeVault(cloud);
  const pairing = createPairingStore(createSecretTexts(cloud.transport.call));
  const documents = new KvDocumentClient({ sleep: async () => undefined });
  const server = { fullName: "", profileRevision: 0 };
  const clock = { now: 1_767_000_000_000 };
  const online: Array<() => void> = [];
  const sleep = vi.fn((_ms: number) => Promise.resolve());
  const sync = new ProfileSync({
    transport: cloud.transport,
    identity: createIdentityClient(cloud.transport.call),
    pairing,
    documents,
    api: createProfileApi(cloud.transport),
    now: () => clock.now,
    sleep,
    newRequestId: () => requestId,
    onOnline: (listener) => online.push(listener),
  });
  // The server's own behaviour, unless a test scripts its answers first.
  const profile = (): CloudAnswer => respond(200, server);
  const patch = (request: SentRequest): CloudAnswer => {
    const body = request.json as { fullName: string; expectedRevision: number };
    if (body.expectedRevision !== server.profileRevision) return respond(409, { error: { code: "PROFILE_REVISION_CONFLICT" } });
    server.fullName = body.fullName;
    server.profileRevision += 1;
    return respond(200, server);
  };
  return {
    cloud,
    vault,
    pairing,
    documents,
    server,
    clock,
    online,
    sleep,
    sync,
    serve() {
      cloud.on("GET devices/profile", profile);
      cloud.on("PATCH devices/profile", patch);
    },
    async pair() {
      await pairing.saveCredential(issuedCredential);
    },
    paired() {
      vault.putText(pairingAccounts.credential, issuedCredential);
    },
    routes: () => cloud.requests.map((request) => request.route),
    state: () => sync.store.getState(),
  };
}
