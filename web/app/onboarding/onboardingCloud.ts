// The cloud as the setup uses it: the stored installation id, the pending pairing, the
// owner's profile.
import { cloudErrorText } from "../../shared/cloudError";
import { identityClient } from "../../cloud/identityClient";
import { claimDevice } from "../../cloud/pairing/claimDevice";
import { claimForgettingRefusal, storeClaimCode } from "../../cloud/pairing/claimCode";
import { pairingStore } from "../../cloud/pairing/pairingStore";
import { profileSync } from "../../cloud/profile/profileSync";
import type { OnboardingCloud } from "./onboardingStore";

export const programCloud: OnboardingCloud = {
  existingID: () => identityClient.existingID(),
  pendingClaimCode: () => pairingStore.pendingClaimCode(),
  saveClaimCode: (code, deviceId) => storeClaimCode(pairingStore, code, deviceId),
  credentialFor: (installationId) => pairingStore.credentialFor(installationId),
  claimDevice: ({ deviceId, claimCode, fullName, proof }) =>
    claimForgettingRefusal(pairingStore, () => claimDevice(deviceId, claimCode, fullName, proof)),
  errorText: (error, fallbackKey) => cloudErrorText(error, fallbackKey),
  clearPairing: () => pairingStore.clear(),
  saveProfile: (fullName) => void profileSync.save(fullName).catch(() => undefined),
};
