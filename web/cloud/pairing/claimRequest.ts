// The claim this installation sends to pair with a device, its signed text and its equality.
import { isRecord } from "../../shared/storedValue";
import { claimCodeKey } from "./claimCode";

export const claimProtocol = "qorvex-claim-v1";

// Members in the order they are sent and stored.
export interface ClaimRequest {
  serial: string;
  installationId: string;
  challengeId: string;
  nonce: string;
  claimCode: string;
  hardwareProof: string;
  publicKey: string;
  deviceName: string;
  appVersion: string;
  fullName?: string;
  installationProof: string;
}

const textMembers = [
  "serial",
  "installationId",
  "challengeId",
  "nonce",
  "claimCode",
  "hardwareProof",
  "publicKey",
  "deviceName",
  "appVersion",
  "installationProof",
] as const;

// A stored claim request, or null when the text is not one.
export function parseClaimRequest(text: string | null): ClaimRequest | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(value)) return null;
  if (!textMembers.every((name) => typeof value[name] === "string")) return null;
  if (value.fullName !== undefined && typeof value.fullName !== "string") return null;
  return value as unknown as ClaimRequest;
}

// The text the installation signs: what binds the claim to the challenge, the device, this
// installation and the owner.
export function claimProofText(request: Omit<ClaimRequest, "installationProof">): string {
  return [
    claimProtocol,
    request.challengeId,
    request.nonce,
    request.serial,
    request.installationId,
    request.publicKey,
    claimCodeKey(request.claimCode),
    request.fullName ?? "",
  ].join("\n");
}

function canonical(request: ClaimRequest): string {
  return JSON.stringify([
    request.serial,
    request.installationId,
    request.challengeId,
    request.nonce,
    request.claimCode,
    request.hardwareProof,
    request.publicKey,
    request.deviceName,
    request.appVersion,
    request.fullName ?? null,
    request.installationProof,
  ]);
}

export function sameClaimRequest(a: ClaimRequest | null, b: ClaimRequest | null): boolean {
  if (a === null || b === null) return a === b;
  return canonical(a) === canonical(b);
}

// The same claim for the same device, identity, code and owner; only the challenge differs.
export function sameClaimant(a: ClaimRequest, b: ClaimRequest): boolean {
  return (
    a.serial === b.serial &&
    a.installationId === b.installationId &&
    a.publicKey === b.publicKey &&
    a.claimCode === b.claimCode &&
    (a.fullName ?? null) === (b.fullName ?? null)
  );
}
