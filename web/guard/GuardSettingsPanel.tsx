// The guard's settings: on or off, the grace time, the browsers to watch with what each is
// doing now, and a test cue on the device. While shown it asks which browsers run, again
// when the window gains focus and every few seconds.
import { useEffect } from "react";
import { Button } from "../shared/kit/Button";
import { Divider } from "../shared/kit/Divider";
import { Icon } from "../shared/kit/Icon";
import { Select } from "../shared/kit/Select";
import { Toggle } from "../shared/kit/Toggle";
import { useTranslate } from "../shared/settings/settingsStore";
import { effectiveGrace, GRACE_CHOICES, GUARD_BROWSERS } from "./guardPreferences";
import { GuardStore, type GuardStoreApi } from "./guardStore";

export const ACCESS_REFRESH_MS = 5000;

export function GuardSettingsPanel({ guard = GuardStore }: { guard?: GuardStoreApi }) {
  const t = useTranslate();
  const preferences = guard((state) => state.preferences);
  const access = guard((state) => state.access);
  const deviceMessage = guard((state) => state.deviceMessage);

  useEffect(() => {
    const refresh = () => void guard.refreshAccess();
    refresh();
    const timer = setInterval(refresh, ACCESS_REFRESH_MS);
    window.addEventListener("focus", refresh);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", refresh);
    };
  }, [guard]);

  const graceOptions = GRACE_CHOICES.map((seconds) => ({
    value: seconds,
    label: seconds === 0 ? t("guard.instant") : t("guard.seconds", seconds),
  }));

  return (
    <div className="guard-settings">
      <div className="guard-row">
        <Icon name="hand" size={16} />
        <span className="guard-row-title">{t("guard.enabled")}</span>
        <Toggle checked={preferences.enabled} label={t("guard.enabled")} onChange={(on) => guard.setEnabled(on)} />
      </div>
      <p className="guard-note">{t("guard.scope")}</p>
      {preferences.enabled ? (
        <>
          <div className="guard-row">
            <span className="guard-row-title">{t("guard.delay")}</span>
            <Select
              width={170}
              label={t("guard.delay")}
              value={effectiveGrace(preferences.graceSeconds)}
              options={graceOptions}
              onChange={(seconds) => guard.setGrace(seconds)}
            />
          </div>
          <Divider />
          <h4 className="guard-heading">{t("guard.browsers")}</h4>
          {GUARD_BROWSERS.map(({ id, name }) => {
            const selected = preferences.browsers.includes(id);
            const state = access[id] ?? (selected ? "waiting" : "off");
            return (
              <div className="guard-browser" key={id} data-browser={id}>
                <Icon name="globe" size={18} className="muted" />
                <div className="guard-browser-text">
                  <span>{name}</span>
                  <span className={`guard-state ${state}`}>{t(`guard.${state}`)}</span>
                </div>
                <Button size="compact" variant={selected ? "default" : "accent"} onClick={() => guard.setBrowser(id, !selected)}>
                  {t(selected ? "guard.disconnect" : "guard.connect")}
                </Button>
              </div>
            );
          })}
          <p className="guard-note">{t("guard.privacy")}</p>
        </>
      ) : null}
      <Divider />
      <div className="guard-test">
        <Button icon="display" onClick={() => void guard.testDevice()}>
          {t("guard.device")}
        </Button>
        {deviceMessage ? <p className="guard-note">{t(`guard.${deviceMessage}`)}</p> : null}
      </div>
    </div>
  );
}
