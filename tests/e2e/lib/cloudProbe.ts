// Bundled by cloud.test.mjs and run inside the program's main page: the front end's own
// pairing and profile code over the page's native channel, the program's HTTPS client and
// the emulated device on its serial line.
import { documents } from "../../../web/core/documents";
import { createSerialClient } from "../../../web/device/serialClient";
import { requestHardwareProof } from "../../../web/device/hardwareProofs";
import type { SessionLink } from "../../../web/device/sessionLink";
import { claimDevice } from "../../../web/cloud/pairing/claimDevice";
import { pairingStore } from "../../../web/cloud/pairing/pairingStore";
import { createProfileSync } from "../../../web/cloud/profile/profileSync";
import { isCloudError } from "../../../web/shared/cloudError";

const client = createSerialClient();

// The device link as the proofs need it: connected to the emulator, no update running.
const link = {
  client,
  taskWrite: false,
  connected: () => true,
  suspended: () => false,
  connectionId: () => 0,
  sameLink: () => true,
  patchDeviceSnapshot: () => undefined,
  setStatus: () => undefined,
} as unknown as SessionLink;

function outcome(error: unknown): string {
  return isCloudError(error) ? `${error.kind} ${error.code}`.trim() : String(error);
}

const sync = createProfileSync();

export async function connect(path: string): Promise<string> {
  return (await client.connect(path)).response;
}

// Lets go of the port, so that the page's own device session can open it.
export async function disconnect(): Promise<void> {
  await client.disconnect();
}

// Pairs with the claim code; `forgedProof` replaces the device's proof.
export async function pair(serial: string, code: string, fullName: string | null, forgedProof?: string): Promise<string> {
  await pairingStore.savePendingClaimCode(code);
  const prove = (nonce: string, installationId: string) =>
    forgedProof !== undefined
      ? Promise.resolve(forgedProof)
      : requestHardwareProof(link, "QORVEX:PAIR_PROOF:", `${nonce}:${installationId}`);
  try {
    await claimDevice(serial, code, fullName, prove);
    return "paired";
  } catch (error) {
    return outcome(error);
  }
}

export const unpair = () => pairingStore.clear();

export async function profile(step: "sync" | "save" | "accept", name = ""): Promise<unknown> {
  await documents.init();
  if (step === "save") await sync.save(name);
  if (step === "accept") await sync.acceptServerVersion();
  else await sync.synchronize();
  return sync.store.getState();
}
