// The settings' pairing with a typed claim code, kept outside the row that starts it: a
// pairing goes on while the page is left, and the row shown again finds it still running
// instead of offering another. Its failure is kept as the error, not as a text, so it is told
// in the language of the moment, and it goes when the device does: a reconnected device
// starts with a clean row.
import { acceptClaimCode } from "../../cloud/pairing/claimCode";
import { deviceSession } from "../../device/deviceSession";
import { isConnected, type DeviceState } from "../../device/deviceStore";
import { createStore, type Store, type StoreApi } from "../../shared/kit/store";
import { SettingsOwners } from "./settingsOwners";

export type PairingFailure = { kind: "invalidCode" } | { kind: "failed"; error: unknown };

export interface PairingRunState {
  // The code being paired, while a pairing runs.
  code: string | null;
  failure: PairingFailure | null;
}

export interface PairingRunApi extends Store<PairingRunState> {
  // Pairs the connected device with the typed text; does nothing while a pairing runs.
  // Resolves once the pairing has ended, true when it succeeded.
  pair(typed: string): Promise<boolean>;
}

export function createPairingRun(
  pair: (code: string) => Promise<void>,
  device: Pick<StoreApi<DeviceState>, "subscribe">,
): PairingRunApi {
  const store = createStore<PairingRunState>(() => ({ code: null, failure: null }));
  device.subscribe((state, previous) => {
    if (isConnected(previous.snapshot) && !isConnected(state.snapshot)) store.setState({ failure: null });
  });
  return Object.assign(store, {
    async pair(typed: string) {
      if (store.getState().code !== null) return false;
      const code = acceptClaimCode(typed);
      if (code === null) {
        store.setState({ failure: { kind: "invalidCode" } });
        return false;
      }
      store.setState({ code, failure: null });
      try {
        await pair(code);
        store.setState({ code: null });
        return true;
      } catch (error) {
        store.setState({ code: null, failure: { kind: "failed", error } });
        return false;
      }
    },
  });
}

// The pairing is looked up when it starts, so a test's stand-in in `SettingsOwners` is used.
export const PairingRun: PairingRunApi = createPairingRun((code) => SettingsOwners.pairing.pair(code), deviceSession.store);
