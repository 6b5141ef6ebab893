// The UI kit's own few words (close, clear, confirm, cancel) in the interface language.
import { translate } from "../../shared/settings/settingsStore";
import { setKitTextLookup, type KitTextKey } from "../../shared/kit/kitTexts";

const KIT_TEXT_KEYS: Record<KitTextKey, string> = {
  close: "common.close",
  clear: "workflow.clear",
  confirm: "common.yes",
  cancel: "common.cancel",
};

export function installKitTexts(): void {
  setKitTextLookup((key) => translate(KIT_TEXT_KEYS[key]));
}
