// The connect step's optional claim code: typed beside the connected device, it pairs this
// installation and the device with the owner's account. Going on never needs it.
import { useState } from "react";
import { usePaired, type PairingStatus } from "../../cloud/pairing/pairingStatus";
import { Button } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import { TextField } from "../../shared/kit/TextField";
import { OnboardingStore } from "./onboardingStore";
import { useStepText } from "./stepText";

export function ClaimCodeField({ status }: { status?: PairingStatus }) {
  const t = useStepText();
  const paired = usePaired(status);
  const loading = OnboardingStore((state) => state.isLoading);
  const [code, setCode] = useState("");
  if (paired === null) return null;
  if (paired) {
    return (
      <p className="onb-claim-paired">
        <Icon name="checkCircle" size={15} />
        {t("onb.claim.paired")}
      </p>
    );
  }
  return (
    <form
      className="onb-claim"
      onSubmit={(event) => {
        event.preventDefault();
        void OnboardingStore.pairWithClaimCode(code);
      }}
    >
      <label htmlFor="onb-claim-code">{t("onb.claim.title")}</label>
      <div className="onb-claim-row">
        <TextField
          id="onb-claim-code"
          mono
          autoComplete="off"
          spellCheck={false}
          placeholder={t("onb.claim.placeholder")}
          value={code}
          disabled={loading}
          onChange={(event) => setCode(event.target.value)}
        />
        <Button type="submit" icon="link" loading={loading} disabled={loading}>
          {t("onb.claim.pair")}
        </Button>
      </div>
      <p className="onb-claim-hint">{t("onb.claim.hint")}</p>
    </form>
  );
}
