// A pairing over a fake cloud and vault, with a device that answers every proof.
import { vi } from "vitest";
import { createSecretTexts } from "../secretTexts";
import { FakeCloud, respond, type CloudAnswer, type SentRequest } from "../testCloud";
import { credentialFor, FakeVault } from "../testVault";
import { createPairingEnv, type PairingProofFunction } from "./claimDevice";
import { createPairingStore } from "./pairingStore";

export const devicePairProof = "ab".repeat(32);
export const issuedCredential = credentialFor({
  type: "qorvex-pairing",
  installationId: "inst-1",
  installationRecordId: "rec-7",
  deviceId: "QX-0042",
});

// A challenge that matches what the request asked for.
export function challengeFor(request: SentRequest, nonce = "nonce-1", fields: Record<string, unknown> = {}): CloudAnswer {
  const { serial, installationId } = request.json as { serial: string; installationId: string };
  return respond(200, {
    installationProofVersion: "qorvex-claim-v1",
    installationProofRequired: true,
    nonce,
    challengeId: `ch-${nonce}`,
    proofPayload: `${nonce}.${serial}.${installationId}`,
    ...fields,
  });
}

export function pairingHarness(challengeFields: Record<string, unknown> = {}) {
  const cloud = new FakeCloud();
  const vault = new FakeVault(cloud);
  const store = createPairingStore(createSecretTexts(cloud.transport.call));
  const env = createPairingEnv(cloud.transport, store, "1.1.4");
  const prove = vi.fn<PairingProofFunction>(() => Promise.resolve(devicePairProof));
  let nonces = 0;
  cloud.on("POST devices/pair/challenge", (request) => challengeFor(request, `nonce-${(nonces += 1)}`, challengeFields));
  return { cloud, vault, store, env, prove };
}
