// Whether this installation is paired with the owner's account and, while it is not and a
// device is connected, the claim code that pairs it. Unpairing is on the app pane.
import { useState } from "react";
import { acceptClaimCode } from "../../cloud/pairing/claimCode";
import { usePaired } from "../../cloud/pairing/pairingStatus";
import { deviceSession } from "../../device/deviceSession";
import { isConnected } from "../../device/deviceStore";
import { cloudErrorText } from "../../shared/cloudError";
import { Button } from "../../shared/kit/Button";
import { TextField } from "../../shared/kit/TextField";
import { SettingsRow } from "../../shared/settings/SettingsBlocks";
import { useTranslate } from "../../shared/settings/settingsStore";
import { SettingsOwners } from "./settingsOwners";

function subtitleKey(paired: boolean, connected: boolean): string {
  if (paired) return "settings.pairing.paired";
  return connected ? "settings.pairing.unpaired" : "settings.pairing.connectFirst";
}

export function PairingRow() {
  const t = useTranslate();
  const pairing = SettingsOwners.pairing;
  const paired = usePaired(pairing);
  const connected = deviceSession.store((state) => isConnected(state.snapshot));
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const pair = async () => {
    if (busy) return;
    const accepted = acceptClaimCode(code);
    if (accepted === null) {
      setError(t("onb.claim.invalid"));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await pairing.pair(accepted);
      setCode("");
    } catch (failure) {
      setError(cloudErrorText(failure, "onb.err.pairing", t));
    } finally {
      setBusy(false);
    }
  };

  const offered = paired === false && connected;
  // A failure stands where the state is told: it says why the installation is still unpaired.
  const status = paired === null ? undefined : t(subtitleKey(paired, connected));
  const subtitle = offered && error ? <span className="set-pairing-error">{error}</span> : status;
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
