// The owner's full name as the profile sync keeps it. Unlike the other rows it is saved only
// by its own button (or Enter): the name goes to the cloud, so a half-typed one must not.
import { useEffect, useRef, useState } from "react";
import { Button, IconButton } from "../../shared/kit/Button";
import { TextField } from "../../shared/kit/TextField";
import { normalizeFullName } from "../../shared/fullName";
import { useTranslate } from "../../shared/settings/settingsStore";
import { SettingsOwners } from "./settingsOwners";

const retryable = new Set(["pending", "failed", "signInRequired", "serverUpgradeRequired"]);

export function OwnerProfileEditor() {
  const t = useTranslate();
  const profile = SettingsOwners.profile;
  const { fullName, status, scope } = profile.store((state) => state);
  const [text, setText] = useState(fullName);
  const [invalid, setInvalid] = useState(false);
  // The scope the edit began in and the stored name the field last showed.
  const seen = useRef({ scope, stored: fullName });

  useEffect(() => {
    void profile.refreshSession().catch(() => undefined);
  }, [profile]);

  // A new pairing starts the field over from its own stored name (as it stands at the change).
  useEffect(() => {
    if (scope === seen.current.scope) return;
    seen.current = { scope, stored: fullName };
    setText(fullName);
    setInvalid(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a new pairing starts over; the stored name alone is followed below.
  }, [scope]);

  // The field follows the stored name unless the user has typed in it.
  useEffect(() => {
    const previous = seen.current.stored;
    if (previous === fullName) return;
    seen.current.stored = fullName;
    setText((current) => (current === previous ? fullName : current));
  }, [fullName]);

  const save = async () => {
    const accepted = await profile.save(text, seen.current.scope ?? undefined);
    setInvalid(!accepted);
    if (!accepted) return;
    const stored = profile.store.getState().fullName;
    seen.current.stored = stored;
    setText(stored);
    await SettingsOwners.recordFullName(stored);
    void profile.synchronize().catch(() => undefined);
  };

  return (
    <div className="set-profile">
      <div className="set-profile-field">
        <TextField
          aria-label={t("profile.fullName")}
          placeholder={t("profile.fullName")}
          maxLength={120}
          invalid={invalid}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") void save();
          }}
        />
        <IconButton
          icon="checkmark"
          label={t("profile.save")}
          quiet
          disabled={normalizeFullName(text) === null || status === "syncing"}
          onClick={() => void save()}
        />
      </div>
      <p className="set-profile-hint muted">{t("onboarding.name.subtitle")}</p>
      {invalid ? <p className="set-error">{t("profile.invalid")}</p> : null}
      <div className="set-profile-status">
        <span className="muted">{t(`profile.status.${status}`)}</span>
        {retryable.has(status) ? (
          <IconButton icon="refresh" small label={t("profile.retry")} onClick={() => void profile.retry().catch(() => undefined)} />
        ) : null}
        {status === "conflict" ? (
          <Button size="compact" onClick={() => void profile.acceptServerVersion().catch(() => undefined)}>
            {t("profile.useServer")}
          </Button>
        ) : null}
      </div>
    </div>
  );
}
