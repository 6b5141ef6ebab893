// The installation identity as cloud work needs it. The private key stays on the native
// side: the page gets the id, the public key and signatures.
import { call, type CallCommand } from "../core/bridge";
import type { InstallationIdentity } from "../core/commands";
import { CloudError } from "../shared/cloudError";

export interface IdentityClient {
  // The stored id, or null; never creates one.
  existingID(): Promise<string | null>;
  // Creates the identity when there is none; any failure is `credentialMissing`.
  current(): Promise<InstallationIdentity>;
  // Standard base64 of the DER signature over the payload's UTF-8 bytes.
  sign(payload: string): Promise<string>;
}

export function createIdentityClient(run: CallCommand = call): IdentityClient {
  return {
    existingID: () => run("identity_existing_id"),
    async current() {
      try {
        return await run("identity_current");
      } catch {
        throw new CloudError("credentialMissing");
      }
    },
    sign: (payload) => run("identity_sign", { payload }),
  };
}

export const identityClient: IdentityClient = createIdentityClient();
