// The automatic firmware checks of the main window: one silent check shortly after each
// device connection, and one when the window gains focus and the last check is old.
import type { StartServices } from "../../shared/feature/startServices";

const afterConnectionMs = 650;
const focusRecheckMs = 900_000;

export interface FirmwareChecks {
  onConnection(): void;
  onDisconnection(): void;
  onFocus(): void;
}

export function createFirmwareChecks(services: StartServices, now: () => number = Date.now): FirmwareChecks {
  const { device, firmware } = services;
  let checkedThisConnection = false;
  // Tells connections apart, so that a check planned for one never runs on the next.
  let connection = 0;
  const connected = () => device !== undefined && device.isConnected(device.store.getState().snapshot);

  return {
    onConnection() {
      if (!firmware || !connected() || checkedThisConnection) return;
      checkedThisConnection = true;
      const plannedFor = connection;
      setTimeout(() => {
        if (plannedFor === connection && connected()) firmware.checkForUpdate(true);
      }, afterConnectionMs);
    },
    onDisconnection() {
      checkedThisConnection = false;
      connection += 1;
    },
    onFocus() {
      if (!firmware || !connected()) return;
      const { state, lastFirmwareCheckAt } = firmware.store.getState();
      if (firmware.isUpdating(state)) return;
      if (lastFirmwareCheckAt !== null && now() - lastFirmwareCheckAt < focusRecheckMs) return;
      firmware.checkForUpdate(true);
    },
  };
}
