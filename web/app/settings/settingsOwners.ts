// What the settings page calls on the owners of its values that are reached through the app
// rather than a store action: the system's notification permission, the test toast, the
// folder of the program's data, the setup's document, the owner's profile, and the device
// screens. Tests put stand-ins in their place.
import type { ComponentType } from "react";
import { call, isDesktop } from "../../core/bridge";
import { claimForgettingRefusal, storeClaimCode } from "../../cloud/pairing/claimCode";
import { claimDevice } from "../../cloud/pairing/claimDevice";
import { pairingStatus, type PairingStatus } from "../../cloud/pairing/pairingStatus";
import { pairingStore } from "../../cloud/pairing/pairingStore";
import { profileSync, type ProfileSync } from "../../cloud/profile/profileSync";
import { deviceSession } from "../../device/deviceSession";
import { CloudError } from "../../shared/cloudError";
import { normalizeFullName } from "../../shared/fullName";
import { DeviceDetailsDialog } from "../../device/hub/DeviceDetailsDialog";
import DeviceHub from "../../device/hub/DeviceHub";
import { Notifier } from "../../shared/notifier/notifier";
import type { Language } from "../../shared/texts/language";
import type { QuickNoteShortcut as Shortcut } from "../../shared/settings/fields";
import { QuickNoteShortcut } from "../frame/quickNoteShortcut";
import { OnboardingStore } from "../onboarding/onboardingStore";

export type OwnerProfile = Pick<ProfileSync, "store" | "refreshSession" | "save" | "retry" | "acceptServerVersion" | "synchronize">;

export interface SettingsPairing extends PairingStatus {
  // Stores the claim code and pairs the connected device; fails with the pairing's error.
  pair(code: string): Promise<void>;
}

export interface SettingsOwners {
  // Sets the settings' language and records it in the setup's document.
  updateLanguage(language: Language): void;
  // Stores the quick-note shortcut and moves the system-wide registration to it at once:
  // the old keys are released, and a busy new one is marked for the page to show.
  chooseShortcut(shortcut: Shortcut): void;
  // Whether the system lets the program show notifications; null when unknown.
  notificationsAllowed(): Promise<boolean | null>;
  testNotification(): Promise<boolean>;
  // The folder of the program's data as the shell reports it; null when it does not.
  dataFolder(): Promise<string | null>;
  // Forgets the device confirmed in setup and removes the pairing.
  unpairDevice(): Promise<void>;
  // The main window shows the setup again.
  restartSetup(): void | Promise<void>;
  profile: OwnerProfile;
  // Records a saved owner's name in the setup's document.
  recordFullName(name: string): Promise<unknown>;
  pairing: SettingsPairing;
  deviceHub: ComponentType | null;
  deviceDetails: ComponentType<{ onClose(): void }> | null;
}

export const SettingsOwners: SettingsOwners = {
  updateLanguage: (language) => OnboardingStore.updateLanguage(language),
  chooseShortcut: (shortcut) => void QuickNoteShortcut.choose(shortcut),
  async notificationsAllowed() {
    if (!isDesktop) return null;
    try {
      return (await call("notifications_allowed")) === true;
    } catch {
      return null;
    }
  },
  testNotification: () => Notifier.test(),
  async dataFolder() {
    if (!isDesktop) return null;
    try {
      const folder = await call("path:resolve_directory", { directory: "AppData" });
      return typeof folder === "string" && folder !== "" ? folder : null;
    } catch {
      return null;
    }
  },
  unpairDevice: () => OnboardingStore.unpairDevice(),
  restartSetup: () => OnboardingStore.restartSetup(),
  profile: profileSync,
  recordFullName: (name) => OnboardingStore.updateFullName(name),
  pairing: {
    ...pairingStatus,
    // The owner's name goes with the claim, as the cloud's first copy of the profile.
    async pair(code) {
      const { deviceId } = await deviceSession.requestFirmwareInfo();
      if (!deviceId) throw new CloudError("hardwareProofUnavailable");
      await storeClaimCode(pairingStore, code, deviceId);
      const fullName = normalizeFullName(profileSync.store.getState().fullName);
      await claimForgettingRefusal(pairingStore, () =>
        claimDevice(deviceId, code, fullName, (nonce, installationId) =>
          deviceSession.requestPairingProof(nonce, installationId),
        ),
      );
    },
  },
  deviceHub: DeviceHub,
  deviceDetails: DeviceDetailsDialog,
};
