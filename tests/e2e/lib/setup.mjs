// A profile whose first-run setup is done, so the program opens on its main window and
// connects to a device by itself; the page's texts are English.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// The folder of the program's documents in `home`.
export function storeFolder(home) {
  return join(home, ".config/uz.qorvex.companion/store");
}

export function completeSetup(home) {
  const store = storeFolder(home);
  mkdirSync(store, { recursive: true });
  const now = Date.now();
  const documents = {
    "qorvex.native.onboarding.v1": {
      onboardingCompleted: true,
      currentStep: "complete",
      userName: null,
      fullName: "Test Owner",
      profileInstallationID: null,
      selectedLanguage: "en",
      connectedDeviceId: null,
      habitsConfigured: true,
      completedAt: now,
      skippedDeviceConnection: false,
      createdAt: now,
      updatedAt: now,
    },
    "qorvex.native.language": "en",
  };
  for (const [key, value] of Object.entries(documents)) writeFileSync(join(store, `${key}.json`), JSON.stringify(value));
}
