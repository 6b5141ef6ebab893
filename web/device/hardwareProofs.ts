// Proofs the device computes with its own key: the pairing proof over a nonce and the
// installation id, and the cloud proof over a request payload. Neither the nonce nor the
// payload nor the proof stays in the snapshot.
import { CloudError } from "../shared/cloudError";
import type { SessionLink } from "./sessionLink";
import { otaBusyError } from "./sessionLink";

const proofTimeoutMs = 2500;
const proofDigits = /^[0-9A-Fa-f]{64}$/;

// The cloud client's failure of the kind "hardwareProofUnavailable": no device can sign.
export class HardwareProofUnavailableError extends CloudError {
  constructor() {
    super("hardwareProofUnavailable");
  }
}

// `prefix` ends with ":"; the reply must be the prefix and exactly 64 hexadecimal digits.
export async function requestHardwareProof(session: SessionLink, prefix: string, argument: string): Promise<string> {
  if (session.suspended()) throw otaBusyError("busy");
  if (!session.connected()) throw new HardwareProofUnavailableError();
  const line = prefix + argument;
  const reply = await session.client.request(line, [prefix], { timeoutMs: proofTimeoutMs });
  const digits = reply !== null && reply.startsWith(prefix) ? reply.slice(prefix.length) : "";
  if (!proofDigits.test(digits)) throw new HardwareProofUnavailableError();
  session.patchDeviceSnapshot({
    lastCommand: line.split(":").slice(0, 2).join(":"),
    lastResponse: `${prefix}<redacted>`,
  });
  return digits.toLowerCase();
}
