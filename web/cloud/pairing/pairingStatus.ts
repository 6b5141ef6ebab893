// Whether this installation is paired, for the screens that offer pairing: a credential that
// belongs to the stored installation id, looked at again after every pairing change.
import { useEffect, useState } from "react";
import { identityClient } from "../identityClient";
import { pairingStore } from "./pairingStore";

export interface PairingStatus {
  isPaired(): Promise<boolean>;
  onPairingChanged(listener: () => void): () => void;
}

export const pairingStatus: PairingStatus = {
  async isPaired() {
    const installationId = await identityClient.existingID();
    return installationId !== null && (await pairingStore.credentialFor(installationId)) !== null;
  },
  onPairingChanged: (listener) => pairingStore.onPairingChanged(listener),
};

// Null until known, and while the vault cannot tell.
export function usePaired(status: PairingStatus = pairingStatus): boolean | null {
  const [paired, setPaired] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    const look = () =>
      void status.isPaired().then(
        (value) => live && setPaired(value),
        () => live && setPaired(null),
      );
    look();
    const stop = status.onPairingChanged(look);
    return () => {
      live = false;
      stop();
    };
  }, [status]);
  return paired;
}
