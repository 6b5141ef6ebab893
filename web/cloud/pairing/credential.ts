// The pairing credential: three "."-separated parts, of which only the middle one, a
// base64url JSON payload, means anything to this client.
import { base64UrlToText } from "../../shared/base64";
import { isRecord } from "../../shared/storedValue";

const maxCredentialLength = 16384;
const maxRecordIdLength = 128;

export function parseCredentialPayload(credential: string): Record<string, unknown> | null {
  if (credential.length > maxCredentialLength) return null;
  const parts = credential.split(".");
  if (parts.length !== 3) return null;
  const text = base64UrlToText(parts[1]);
  if (text === null) return null;
  try {
    const payload: unknown = JSON.parse(text);
    return isRecord(payload) ? payload : null;
  } catch {
    return null;
  }
}

export function belongsTo(credential: string, installationId: string): boolean {
  const payload = parseCredentialPayload(credential);
  return payload !== null && payload.type === "qorvex-pairing" && payload.installationId === installationId;
}

function recordId(value: unknown): value is string {
  return typeof value === "string" && value !== "" && value.length <= maxRecordIdLength;
}

// Names the owner of the credential for the profile: the installation, its record in the
// cloud and the device. Null when the credential does not name all three for this id.
export function principalBinding(credential: string, installationId: string): string | null {
  if (!belongsTo(credential, installationId)) return null;
  const payload = parseCredentialPayload(credential)!;
  if (!recordId(payload.installationRecordId) || !recordId(payload.deviceId)) return null;
  return JSON.stringify(["qorvex-profile-principal-v1", installationId, payload.installationRecordId, payload.deviceId]);
}
