// Pairs this installation and the connected device with the owner's account: a challenge
// from the cloud, the device's proof over it, a claim signed with the installation's key,
// and the credential the cloud answers with. The claim is stored before it is sent, so that
// a claim cut short is sent again unchanged by the next pairing.
import { appVersion as desktopVersion } from "../../core/bridge";
import type { InstallationIdentity } from "../../core/commands";
import { CloudError, isCloudError } from "../../shared/cloudError";
import { normalizeFullName } from "../../shared/fullName";
import { answerObject, cloudJson, programTransport, type CloudTransport } from "../cloudRequest";
import { createIdentityClient, type IdentityClient } from "../identityClient";
import { claimProofText, claimProtocol, sameClaimRequest, type ClaimRequest } from "./claimRequest";
import { checkPairingGuard } from "./pairingGuard";
import { pairingStore, type PairingStore } from "./pairingStore";

// Gives the device's PAIR_PROOF over the nonce and the installation id.
export type PairingProofFunction = (nonce: string, installationId: string) => Promise<string>;

export interface PairingEnv {
  transport: CloudTransport;
  identity: IdentityClient;
  store: PairingStore;
  // The computer's host name, or null when unknown.
  hostName(): Promise<string | null>;
  appVersion: string;
  // Runs before anything else; a refusal ends the pairing.
  guard(): Promise<void>;
}

const pairTimeoutMs = 15000;
const maxDeviceNameLength = 128;
const defaultDeviceName = "Windows PC";

// The identity, the host name and the cloud calls all go through the transport's commands.
export function createPairingEnv(
  transport: CloudTransport,
  store: PairingStore,
  appVersion: string = desktopVersion,
): PairingEnv {
  return {
    transport,
    identity: createIdentityClient(transport.call),
    store,
    async hostName() {
      try {
        return (await transport.call("os_info")).hostname;
      } catch {
        return null;
      }
    },
    appVersion,
    guard: checkPairingGuard,
  };
}

export const programPairingEnv: PairingEnv = createPairingEnv(programTransport, pairingStore);

function sameIdentity(a: InstallationIdentity, b: InstallationIdentity): boolean {
  return a.id === b.id && a.publicKey === b.publicKey;
}

// The identity is read again after every wait: a claim built for an identity or a stored
// claim that changed meanwhile must not be sent or completed.
async function requireUnchanged(
  env: PairingEnv,
  identity: InstallationIdentity,
  expectedPending: ClaimRequest | null,
): Promise<void> {
  const now = await env.identity.current();
  if (!sameIdentity(now, identity)) throw new CloudError("credentialMissing");
  if (!sameClaimRequest(await env.store.pendingRequest(), expectedPending)) throw new CloudError("credentialMissing");
}

function text(value: unknown): value is string {
  return typeof value === "string";
}

export async function prepareClaimRequest(
  env: PairingEnv,
  identity: InstallationIdentity,
  serial: string,
  claimCode: string,
  fullName: string | null,
  previous: ClaimRequest | null,
  prove: PairingProofFunction,
): Promise<ClaimRequest> {
  const challenge = answerObject(
    await cloudJson(
      "devices/pair/challenge",
      { body: { serial, installationId: identity.id }, timeoutMs: pairTimeoutMs },
      env.transport,
    ),
  );
  if (challenge.installationProofVersion !== claimProtocol || challenge.installationProofRequired !== true) {
    throw new CloudError("rejected", "PAIRING_SERVER_UPGRADE_REQUIRED", "cloud.serverUpgrade");
  }
  const { nonce, challengeId, proofPayload } = challenge;
  if (!text(nonce) || !text(challengeId) || proofPayload !== `${nonce}.${serial}.${identity.id}`) {
    throw new CloudError("invalidResponse");
  }
  const hardwareProof = await prove(nonce, identity.id);
  await requireUnchanged(env, identity, previous);

  const hostName = previous ? null : await env.hostName();
  const unsigned: Omit<ClaimRequest, "installationProof"> = {
    serial,
    installationId: identity.id,
    challengeId,
    nonce,
    claimCode,
    hardwareProof,
    publicKey: identity.publicKey,
    deviceName: previous ? previous.deviceName : hostName ? hostName.slice(0, maxDeviceNameLength) : defaultDeviceName,
    appVersion: previous ? previous.appVersion : env.appVersion,
  };
  if (fullName !== null) unsigned.fullName = fullName;
  const installationProof = await env.identity.sign(claimProofText(unsigned));
  return { ...unsigned, installationProof };
}

function finalError(error: CloudError, rechallenged: boolean): CloudError {
  if (error.kind !== "rejected") return error;
  if (error.code === "PAIR_CHALLENGE_INVALID" && rechallenged) {
    return new CloudError("rejected", "PAIRING_RECOVERY_REQUIRED", "cloud.recovery");
  }
  if (["HTTP_400", "HTTP_404", "HTTP_426"].includes(error.code)) {
    return new CloudError("rejected", "PAIRING_SERVER_UPGRADE_REQUIRED", "cloud.upgrade");
  }
  return error;
}

// Completes when the credential is stored; fails with a `CloudError` or the proof's error.
export async function claimDevice(
  serial: string,
  claimCode: string,
  fullName: string | null,
  prove: PairingProofFunction,
  env: PairingEnv = programPairingEnv,
): Promise<void> {
  await env.guard();
  const identity = await env.identity.current();
  let request = await env.store.pendingRequest();
  if (request) {
    if (
      request.serial !== serial ||
      request.installationId !== identity.id ||
      request.publicKey !== identity.publicKey ||
      request.claimCode !== claimCode
    ) {
      throw new CloudError("rejected", "CLAIM_RETRY_MISMATCH", "cloud.retryMismatch");
    }
  } else {
    const name = fullName === null ? null : normalizeFullName(fullName);
    if (fullName !== null && name === null) throw new CloudError("invalidResponse");
    request = await prepareClaimRequest(env, identity, serial, claimCode, name, null, prove);
    await env.store.savePendingRequest(request);
  }

  let unavailableOnce = false;
  let rechallenged = false;
  for (;;) {
    try {
      const answer = answerObject(
        await cloudJson("devices/pair/claim", { body: request, timeoutMs: pairTimeoutMs }, env.transport),
      );
      if (!text(answer.credential) || answer.credential === "") throw new CloudError("invalidResponse");
      await requireUnchanged(env, identity, request);
      await env.store.saveCredential(answer.credential);
      return;
    } catch (error) {
      if (!isCloudError(error)) throw error;
      if (error.kind === "unavailable" && !unavailableOnce) {
        unavailableOnce = true;
        continue;
      }
      if (error.kind === "rejected" && error.code === "PAIR_CHALLENGE_INVALID" && !rechallenged) {
        rechallenged = true;
        const renewed: ClaimRequest = await prepareClaimRequest(
          env,
          identity,
          request.serial,
          request.claimCode,
          request.fullName ?? null,
          request,
          prove,
        );
        await env.store.savePendingRequest(renewed);
        request = renewed;
        unavailableOnce = false;
        continue;
      }
      throw finalError(error, rechallenged);
    }
  }
}
