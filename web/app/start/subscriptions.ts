// The links between stores that the main window keeps while it runs: the firmware updater
// follows the device link, the note on the device is put back after whatever may have
// replaced it, and a finished focus session is celebrated.
import type { FirmwareChecks } from "./firmwareChecks";
import type { FocusPhase, SettingsView, StartServices } from "../../shared/feature/startServices";

const running: FocusPhase[] = ["running", "paused"];
const ended: FocusPhase[] = ["idle", "completed"];

function protocolVersion(state: { deviceInfo?: { protocolVersion?: unknown } | null }): unknown {
  return state.deviceInfo?.protocolVersion ?? null;
}

export function settingOn(services: StartServices, name: keyof SettingsView): boolean {
  return services.settings?.store.getState()[name] === true;
}

// Registered in this order, so that listeners fired by one change run in this order.
export function wireStoreSubscriptions(services: StartServices, checks: FirmwareChecks): void {
  const { device, firmware, notes, focusTimer, notifier } = services;
  const frameNavigator = services.navigator;
  const restoreAfterReconnect = () => settingOn(services, "restoreNoteAfterReconnect");

  if (device) {
    device.store.subscribe((state, previous) => {
      const connected = device.isConnected(state.snapshot);
      if (connected === device.isConnected(previous.snapshot)) return;
      firmware?.deviceConnectionChanged(connected);
      if (connected) {
        checks.onConnection();
        notes?.scheduleNoteRestore(2000, restoreAfterReconnect());
      } else {
        notes?.cancelNoteRestore();
        checks.onDisconnection();
        notes?.resetRestoreGate();
      }
    });
    if (notes) {
      device.store.subscribe((state, previous) => {
        if (previous.firmwareUpdateSuspended && !state.firmwareUpdateSuspended) notes.scheduleNoteRestore(1000, false);
      });
    }
  }

  if (firmware) {
    if (notes) {
      firmware.store.subscribe(({ state }, { state: before }) => {
        const version = protocolVersion(state);
        if (version !== null && version !== protocolVersion(before)) {
          notes.scheduleNoteRestore(2000, restoreAfterReconnect());
        }
      });
    }
    if (notifier) {
      firmware.store.subscribe(({ state }, { state: before }) => {
        const version = state.manifest?.firmwareVersion;
        if (state.stage === "updateAvailable" && before.stage !== "updateAvailable" && version) {
          notifier.firmwareAvailable(version);
        }
      });
    }
  }

  if (notes) {
    notes.store.subscribe((state, previous) => {
      if (state.notes !== previous.notes) notes.scheduleNoteRestore(600, false);
    });
  }

  if (focusTimer) {
    if (notes) {
      focusTimer.store.subscribe((state, previous) => {
        if (running.includes(previous.phase) && ended.includes(state.phase)) {
          notes.scheduleNoteRestore(3200, settingOn(services, "restorePinnedNoteAfterFocus"));
        }
      });
    }
    if (frameNavigator) {
      focusTimer.store.subscribe((state, previous) => {
        const session = state.activeSession ?? previous.activeSession;
        if (running.includes(previous.phase) && state.phase === "completed" && session?.kind === "focus") {
          frameNavigator.celebrate();
        }
      });
    }
  }
}
