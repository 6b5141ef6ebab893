// The claim code a person types to pair: how the claim reads it, when it is refused, how it
// is stored for the next pairing, and what a pairing with it leaves behind when it fails.
import { isCloudError } from "../../shared/cloudError";
import type { PairingStore } from "./pairingStore";

// The code as the claim proof and the cloud compare it: upper case, letters A-Z and digits only.
export function claimCodeKey(code: string): string {
  return code.toUpperCase().replace(/[^A-Z0-9]/g, "");
}

// The typed code without its surrounding blanks, or null when it holds nothing the claim reads.
export function acceptClaimCode(text: string): string | null {
  const code = text.trim();
  return claimCodeKey(code) === "" ? null : code;
}

// Stores a code typed for the device `serial`. A claim still pending for another code or
// another device could only be refused as a mismatch from now on, so the typed code starts a
// new claim; the same code for the same device keeps the claim, to be sent again unchanged.
// While a credential is stored nothing is dropped.
export async function storeClaimCode(store: PairingStore, code: string, serial: string): Promise<void> {
  const pending = await store.pendingRequest();
  const other = pending !== null && (pending.claimCode !== code || pending.serial !== serial);
  if (other && (await store.credential()) === null) await store.clear();
  await store.savePendingClaimCode(code);
}

// The cloud turned the claim down (an answer of 4xx): sending the same claim again would only
// be turned down again. A cloud that failed (5xx), timed out or was busy (408, 429) refused
// nothing, and the client's own refusals (a server to update, a recovery for support, the
// preview's checks, a claim pending for another device) carry no status and keep the claim.
export function isRefusedClaim(error: unknown): boolean {
  if (!isCloudError(error) || error.kind !== "rejected" || error.status === undefined) return false;
  return error.status >= 400 && error.status <= 499 && error.status !== 408 && error.status !== 429;
}

// Runs a pairing with the stored code. A code the cloud refused is forgotten with its claim,
// so the next try asks for a code instead of sending the refused claim once more; any other
// failure keeps both for a later try. The pairing's own failure is what the caller gets.
export async function claimForgettingRefusal(store: PairingStore, claim: () => Promise<void>): Promise<void> {
  try {
    await claim();
  } catch (error) {
    if (isRefusedClaim(error)) await store.dropClaim().catch(() => undefined);
    throw error;
  }
}
