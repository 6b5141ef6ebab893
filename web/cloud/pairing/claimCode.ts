// The claim code a person types to pair: how the claim reads it, when it is refused, and how
// it is stored for the next pairing.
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

// Stores a code for the next pairing. A claim still pending for another code could only be
// refused as a mismatch from now on, so a new code starts a new claim; while a credential is
// stored nothing is dropped.
export async function storeClaimCode(store: PairingStore, code: string): Promise<void> {
  const pending = await store.pendingRequest();
  if (pending !== null && pending.claimCode !== code && (await store.credential()) === null) await store.clear();
  await store.savePendingClaimCode(code);
}
