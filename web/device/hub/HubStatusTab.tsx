// The hub's status tab: the device and the computer joined by the link, what the link is
// doing, the update's steps while one runs, the one button that fits, and three facts.
import { useEffect, useState } from "react";
import { Button } from "../../shared/kit/Button";
import { cx } from "../../shared/kit/classNames";
import { Icon } from "../../shared/kit/Icon";
import { ProgressBar } from "../../shared/kit/ProgressBar";
import { Spinner } from "../../shared/kit/Spinner";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { formatTimeAgo } from "../../shared/texts/dateFormat";
import { primaryLabelKey, statusMessageKey, statusTitleKey, transferTimeText } from "./hubModel";
import type { HubState } from "./useHubState";

const JOURNEY = ["preparing", "updating", "restarting", "confirming"] as const;
const CLOCK_MS = 30_000;

// The "time since" fact moves on by itself.
function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function Scene({ link, system }: { link: "up" | "busy" | "down"; system: string | null }) {
  const t = useTranslate();
  return (
    <div className="hub-scene" aria-hidden="true">
      <span className="hub-device">
        <span className="hub-device-screen">Qorvex</span>
      </span>
      <span className={cx("hub-link", link)}>
        {link === "busy" ? <Spinner size={16} /> : <Icon name={link === "up" ? "cable" : "cableOff"} size={18} />}
      </span>
      <span className="hub-computer">
        <Icon name="laptop" size={34} />
        <strong>{t("win.qorvexDesktop")}</strong>
        {system ? <span className="muted">{system}</span> : null}
      </span>
    </div>
  );
}

function Journey({ index }: { index: number }) {
  const t = useTranslate();
  return (
    <ol className="hub-journey">
      {JOURNEY.map((step, i) => (
        <li key={step} className={cx(i < index && "done", i === index && "current")} aria-current={i === index ? "step" : undefined}>
          <Icon name={i < index ? "checkCircleFilled" : "circle"} size={14} />
          {t(`firmware.journey.short.${step}`)}
        </li>
      ))}
    </ol>
  );
}

export interface StatusTabProps {
  hub: HubState;
  system: string | null;
  // The result of a test this hub started, as a text key.
  testResultKey: string | null;
  onPrimary(): void;
}

export function HubStatusTab({ hub, system, testResultKey, onPrimary }: StatusTabProps) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const now = useNow();
  const { model, shown, device, connected } = hub;
  const updating = model.phase === "updating";
  const linkBusy = ["scanning", "connecting", "reconnecting"].includes(device.snapshot.connectionState);
  const [etaKey, ...etaArgs] = transferTimeText(shown.etaSeconds);
  const checkedAt = device.lastUSBCheckAt;

  return (
    <div className="hub-status">
      <Scene link={linkBusy ? "busy" : connected ? "up" : "down"} system={system} />
      <div className="hub-heading">
        <h3>{t(updating ? shown.titleKey : statusTitleKey(model.phase))}</h3>
        <p className="muted">{t(statusMessageKey(model.phase, device))}</p>
      </div>
      {updating ? (
        <div className="hub-update">
          <div className="hub-update-line">
            <span>{t(`firmware.stage.${shown.phase}`)}</span>
            {model.progress !== null ? <span>{`${Math.floor(model.progress * 100)}%`}</span> : null}
          </div>
          <ProgressBar value={model.progress} />
          <span className="muted">{t(etaKey, ...etaArgs)}</span>
          <Journey index={shown.journeyIndex} />
        </div>
      ) : null}
      <div className="hub-primary">
        <Button variant="prominent" disabled={model.controlsLocked && !updating} onClick={onPrimary}>
          {t(primaryLabelKey(model.phase, device.isPerformingMaintenance))}
        </Button>
        {testResultKey ? <span className="muted" role="status">{t(testResultKey)}</span> : null}
      </div>
      <dl className="hub-facts">
        <div>
          <dt>{t("hub.connectionType")}</dt>
          <dd>{connected ? "USB-C" : "—"}</dd>
        </div>
        <div>
          <dt>{t("hub.firmware")}</dt>
          <dd>{model.firmwareVersion ?? "—"}</dd>
        </div>
        <div>
          <dt>{t("hub.usbChecked")}</dt>
          <dd>{connected && checkedAt !== null ? formatTimeAgo(checkedAt, now, language) : t("hub.notChecked")}</dd>
        </div>
      </dl>
    </div>
  );
}
