// A check every pairing passes first. The browser preview installs one that asks the user,
// since a claim code paired there is used up for the desktop program.
import { CloudError } from "../../shared/cloudError";
import { confirmDialog, type ConfirmOptions } from "../../shared/kit/overlayStore";
import { translate as translateInUserLanguage } from "../../shared/settings/settingsStore";

export type PairingGuard = () => Promise<void>;

let installed: PairingGuard | null = null;

export function installPairingGuard(guard: PairingGuard | null): void {
  installed = guard;
}

export async function checkPairingGuard(): Promise<void> {
  await installed?.();
}

// Refuses the practice device outright, and any other pairing the user does not confirm.
export function previewPairingGuard(
  isPracticePort: () => boolean,
  confirm: (options: ConfirmOptions) => Promise<boolean> = confirmDialog,
  translate: (key: string) => string = translateInUserLanguage,
): PairingGuard {
  return async () => {
    if (isPracticePort()) throw new CloudError("rejected", "PAIRING_PRACTICE_DEVICE", "cloud.previewPractice");
    const confirmed = await confirm({
      title: translate("preview.pair.title"),
      message: translate("preview.pair.message"),
      confirmLabel: translate("preview.pair.confirm"),
      cancelLabel: translate("common.cancel"),
    });
    if (!confirmed) throw new CloudError("rejected", "PAIRING_DECLINED", "cloud.previewDeclined");
  };
}
