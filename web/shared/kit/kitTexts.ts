// The few words the kit shows on its own (a field's clear button, a dialog's
// close button, a confirmation's default buttons). The program plugs in its
// texts table once at start; until then the English defaults below are shown.

export type KitTextKey = "clear" | "close" | "confirm" | "cancel";

const DEFAULT_TEXTS: Record<KitTextKey, string> = {
  clear: "Clear",
  close: "Close",
  confirm: "OK",
  cancel: "Cancel",
};

export type KitTextLookup = (key: KitTextKey) => string | undefined;

let lookup: KitTextLookup | null = null;

/** Installs the lookup (pass null to go back to the defaults). */
export function setKitTextLookup(next: KitTextLookup | null): void {
  lookup = next;
}

export function kitText(key: KitTextKey): string {
  const text = lookup?.(key);
  return text ? text : DEFAULT_TEXTS[key];
}
