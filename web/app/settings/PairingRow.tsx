// Whether this installation is paired with the owner's account and, while it is not and a
// device is connected, the claim code that pairs it. Unpairing is on the app pane.
import { useState, type ReactNode } from "react";
import { usePaired } from "../../cloud/pairing/pairingStatus";
import { deviceSession } from "../../device/deviceSession";
import { isConnected } from "../../device/deviceStore";
import { cloudErrorText } from "../../shared/cloudError";
import { Button } from "../../shared/kit/Button";
import { TextField } from "../../shared/kit/TextField";
import { SettingsRow } from "../../shared/settings/SettingsBlocks";
import { useTranslate } from "../../shared/settings/settingsStore";
import { PairingRun, type PairingFailure } from "./pairingRun";
import { SettingsOwners } from "./settingsOwners";

function subtitleKey(paired: boolean, connected: boolean): string {
  if (paired) return "settings.pairing.paired";
  return connected ? "settings.pairing.unpaired" : "settings.pairing.connectFirst";
}

function failureText(failure: PairingFailure, t: (key: string) => string): string {
  return failure.kind === "invalidCode" ? t("onb.claim.invalid") : cloudErrorText(failure.error, "onb.err.pairing", t);
}

export function PairingRow() {
  const t = useTranslate();
  const paired = usePaired(SettingsOwners.pairing);
  const connected = deviceSession.store((state) => isConnected(state.snapshot));
  const running = PairingRun((state) => state.code);
  const failure = PairingRun((state) => state.failure);
  // A row shown again while its pairing runs shows the code being paired.
  const [code, setCode] = useState(() => running ?? "");
  const busy = running !== null;

  const pair = async () => {
    if (await PairingRun.pair(code)) setCode("");
  };

  const offered = paired === false && connected;
  // A failure stands where the state is told: it says why the installation is still unpaired.
  let subtitle: ReactNode = paired === null ? undefined : t(subtitleKey(paired, connected));
  if (offered && busy) subtitle = t("settings.pairing.busy");
  else if (offered && failure) subtitle = <span className="set-pairing-error">{failureText(failure, t)}</span>;
  return (
    <SettingsRow
      icon="link"
      title={t("settings.pairing.title")}
      subtitle={subtitle}
      control={
        offered ? (
          <form
            className="set-pairing"
            onSubmit={(event) => {
              event.preventDefault();
              void pair();
            }}
          >
            <TextField
              aria-label={t("onb.claim.placeholder")}
              placeholder={t("onb.claim.placeholder")}
              fieldStyle={{ width: 170 }}
              mono
              autoComplete="off"
              spellCheck={false}
              value={code}
              disabled={busy}
              onChange={(event) => setCode(event.target.value)}
            />
            <Button type="submit" size="compact" icon="link" loading={busy} disabled={busy}>
              {t("onb.claim.pair")}
            </Button>
          </form>
        ) : null
      }
    />
  );
}
