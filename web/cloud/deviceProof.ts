// Device-bound calls carry a proof the device computed over the call's payload: the time of
// the call, the device id and the call's own parts, joined by ".".
import { CloudError } from "../shared/cloudError";
import type { ProofFunction, SignedCall } from "../shared/feature/firmwareCloud";

// The device id of the device information record; without one no proof is possible.
export function requireDeviceId(info: { deviceId?: string | null }): string {
  if (typeof info.deviceId !== "string" || info.deviceId === "") throw new CloudError("hardwareProofUnavailable");
  return info.deviceId;
}

export async function signDeviceCall(
  info: { deviceId?: string | null },
  parts: readonly string[],
  prove: ProofFunction,
  now: () => number = Date.now,
): Promise<SignedCall> {
  const deviceId = requireDeviceId(info);
  const timestamp = String(now());
  const proof = await prove([timestamp, deviceId, ...parts].join("."));
  return { timestamp, proof };
}

export function proofHeaders(signed: SignedCall): Record<string, string> {
  return { "x-qorvex-timestamp": signed.timestamp, "x-qorvex-proof": signed.proof };
}
