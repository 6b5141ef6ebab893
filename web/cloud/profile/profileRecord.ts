// The owner profile as stored on this computer, one document per pairing scope.
import { isRecord } from "../../shared/storedValue";

export const profileDocumentPrefix = "qorvex.native.ownerProfile.v1.";
export const maxAttempts = 5;

export interface ProfileSubmission {
  fullName: string;
  revision: number;
  requestID: string;
}

export interface OwnerProfileRecord {
  fullName: string;
  // The server revision the local state is based on.
  revision: number | null;
  // A local edit waits to be sent.
  pending: boolean;
  // The server holds a newer, different name.
  conflict: boolean;
  attempts: number;
  // Unix ms before which no attempt is made.
  nextAttempt: number | null;
  // Sync stopped until the owner or the pairing changes something.
  blocked: boolean;
  // The update being sent: sent again unchanged until it is answered.
  submission: ProfileSubmission | null;
  credentialFingerprint: string | null;
  serverUpgradeRequired: boolean;
}

export function emptyRecord(): OwnerProfileRecord {
  return {
    fullName: "",
    revision: null,
    pending: false,
    conflict: false,
    attempts: 0,
    nextAttempt: null,
    blocked: false,
    submission: null,
    credentialFingerprint: null,
    serverUpgradeRequired: false,
  };
}

const isInteger = (value: unknown): value is number => typeof value === "number" && Number.isInteger(value);

function submissionOf(value: unknown): ProfileSubmission | null {
  if (!isRecord(value)) return null;
  const { fullName, revision, requestID } = value;
  if (typeof fullName !== "string" || !isInteger(revision) || typeof requestID !== "string") return null;
  return { fullName, revision, requestID };
}

// Each member read on its own; a member of the wrong type takes its empty value. A value
// that is not an object is refused, so that the document store keeps it aside.
export function readRecord(value: unknown): OwnerProfileRecord {
  if (!isRecord(value)) throw new Error("the owner profile is not an object");
  const empty = emptyRecord();
  const flag = (name: keyof OwnerProfileRecord) => (typeof value[name] === "boolean" ? (value[name] as boolean) : false);
  return {
    fullName: typeof value.fullName === "string" ? value.fullName : empty.fullName,
    revision: isInteger(value.revision) ? value.revision : null,
    pending: flag("pending"),
    conflict: flag("conflict"),
    attempts: isInteger(value.attempts) ? Math.min(maxAttempts, Math.max(0, value.attempts)) : 0,
    nextAttempt: isInteger(value.nextAttempt) ? value.nextAttempt : null,
    blocked: flag("blocked"),
    submission: submissionOf(value.submission),
    credentialFingerprint: typeof value.credentialFingerprint === "string" ? value.credentialFingerprint : null,
    serverUpgradeRequired: flag("serverUpgradeRequired"),
  };
}
