// The pairing state of this installation, kept in four text secrets of the vault: the
// credential, the claim code waiting for the next pairing, the claim being sent, and the
// first claim that a later challenge replaced. Other features reach pairing through here.
import { CloudError } from "../../shared/cloudError";
import { secretTexts, type SecretTexts } from "../secretTexts";
import { parseClaimRequest, sameClaimant, sameClaimRequest, type ClaimRequest } from "./claimRequest";
import { belongsTo, principalBinding } from "./credential";

export const pairingAccounts = {
  credential: "pairing-credential",
  claimCode: "pending-claim-code",
  request: "pending-claim-request",
  originalRequest: "pending-claim-original-request",
} as const;

export interface PairingStore {
  pendingRequest(): Promise<ClaimRequest | null>;
  savePendingRequest(request: ClaimRequest): Promise<void>;
  credential(): Promise<string | null>;
  credentialFor(installationId: string): Promise<string | null>;
  belongsTo(credential: string, installationId: string): boolean;
  principalBinding(credential: string, installationId: string): string | null;
  pendingClaimCode(): Promise<string | null>;
  savePendingClaimCode(code: string): Promise<void>;
  saveCredential(credential: string): Promise<void>;
  // Forgets the claim code and the claim built with it; a credential stays. Pairing itself
  // does not change, so nobody is told.
  dropClaim(): Promise<void>;
  // Unpairs: removes every pairing secret.
  clear(): Promise<void>;
  // Called after every saveCredential and clear; returns the removal.
  onPairingChanged(listener: () => void): () => void;
}

export function createPairingStore(secrets: SecretTexts = secretTexts): PairingStore {
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  const store: PairingStore = {
    pendingRequest: async () => parseClaimRequest(await secrets.get(pairingAccounts.request)),

    // A claim may replace the stored one only when it is the same claim under a new
    // challenge; the first stored claim is kept aside once for support.
    async savePendingRequest(request) {
      const storedText = await secrets.get(pairingAccounts.request);
      const stored = parseClaimRequest(storedText);
      if (stored && storedText !== null && !sameClaimRequest(stored, request)) {
        if (!sameClaimant(stored, request)) throw new CloudError("credentialMissing");
        if ((await secrets.get(pairingAccounts.originalRequest)) === null) {
          await secrets.set(pairingAccounts.originalRequest, storedText);
        }
      }
      await secrets.set(pairingAccounts.request, JSON.stringify(request));
    },

    credential: () => secrets.get(pairingAccounts.credential),

    async credentialFor(installationId) {
      const credential = await secrets.get(pairingAccounts.credential);
      return credential !== null && belongsTo(credential, installationId) ? credential : null;
    },

    belongsTo,
    principalBinding,
    pendingClaimCode: () => secrets.get(pairingAccounts.claimCode),
    savePendingClaimCode: (code) => secrets.set(pairingAccounts.claimCode, code),

    async saveCredential(credential) {
      await secrets.set(pairingAccounts.credential, credential);
      await secrets.remove(pairingAccounts.claimCode);
      await secrets.remove(pairingAccounts.request);
      await secrets.remove(pairingAccounts.originalRequest);
      notify();
    },

    async dropClaim() {
      const { claimCode, request, originalRequest } = pairingAccounts;
      await Promise.all([claimCode, request, originalRequest].map((account) => secrets.remove(account)));
    },

    async clear() {
      await Promise.all(Object.values(pairingAccounts).map((account) => secrets.remove(account)));
      notify();
    },

    onPairingChanged(listener) {
      const entry = () => listener();
      listeners.add(entry);
      return () => listeners.delete(entry);
    },
  };
  return store;
}

export const pairingStore: PairingStore = createPairingStore();
