// The app pane: about the program, the privacy policy and the data folder, and the advanced
// rows (device details, unpairing, restarting setup), locked while a firmware update holds
// the device.
import { useEffect, useState } from "react";
import { appBuild, appVersion, openExternal, revealInExplorer, sourceCommit } from "../../core/bridge";
import { deviceSession } from "../../device/deviceSession";
import { isConnected } from "../../device/deviceStore";
import { Button } from "../../shared/kit/Button";
import { Disclosure } from "../../shared/kit/Disclosure";
import { holdImage } from "../../shared/kit/heldImages";
import { Notice } from "../../shared/kit/Notice";
import { confirmDialog } from "../../shared/kit/overlayStore";
import { cx } from "../../shared/kit/classNames";
import { ChevronRow, SettingsSection } from "../../shared/settings/SettingsBlocks";
import { useTranslate } from "../../shared/settings/settingsStore";
import { useOsInfo } from "../../shared/osInfo";
import { SettingsOwners } from "./settingsOwners";

// A build setting: an https address on the maker's site whose path is "/privacy".
export const PRIVACY_POLICY_URL: string = __PRIVACY_URL__;

const APP_ICON = holdImage("/assets/app-icon.png");

export function AppPane({ locked }: { locked: boolean }) {
  const t = useTranslate();
  const info = useOsInfo();
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [dataFolder, setDataFolder] = useState<string | null>(null);
  const connected = deviceSession.store((state) => isConnected(state.snapshot));
  const deviceId = deviceSession.store((state) => state.snapshot.deviceId);
  useEffect(() => {
    let live = true;
    void SettingsOwners.dataFolder().then((folder) => live && setDataFolder(folder));
    return () => {
      live = false;
    };
  }, []);

  const { unpairDevice, restartSetup, deviceDetails: DeviceDetails } = SettingsOwners;
  // What the confirmation acts on is decided by the rendering the user saw.
  const unpair = async () => {
    const wasLocked = locked;
    const confirmed = await confirmDialog({
      title: t("settings.unpair.confirm.title"),
      message: t("settings.unpair.confirm.message"),
      confirmLabel: t("settings.unpair.action"),
      cancelLabel: t("common.cancel"),
      danger: true,
    });
    if (!confirmed || wasLocked) return;
    await deviceSession.disconnect();
    await unpairDevice();
  };
  const restart = async () => {
    const wasLocked = locked;
    const confirmed = await confirmDialog({
      title: t("settings.setup.confirm.title"),
      message: t("settings.setup.confirm.message"),
      confirmLabel: t("settings.setup.action"),
      cancelLabel: t("common.cancel"),
    });
    if (confirmed && !wasLocked) await restartSetup();
  };
  const technical = `Commit ${sourceCommit}\nRelease · ${info?.arch ?? ""}${info ? ` · ${info.hostname}` : ""}`;

  return (
    <>
      <SettingsSection title={t("settings.about.title")} bare>
        <div className="set-about">
          <img src={APP_ICON} width={64} height={64} alt="" />
          <div className="set-about-text">
            <strong>Qorvex</strong>
            <span>{`${appVersion} (${appBuild}) · ${t("win.qorvexDesktop")}`}</span>
            {info ? <span className="muted">{info.name}</span> : null}
          </div>
        </div>
        <Disclosure title={t("firmware.technical.title")}>
          <pre className="set-technical">{technical}</pre>
        </Disclosure>
      </SettingsSection>
      <div className="set-links">
        <Button variant="link" icon="shield" onClick={() => void openExternal(PRIVACY_POLICY_URL).catch(() => undefined)}>
          {t("settings.privacyPolicy")}
        </Button>
        {dataFolder ? (
          <Button variant="link" icon="openExternal" onClick={() => void revealInExplorer(dataFolder).catch(() => undefined)}>
            {t("win.data")}
          </Button>
        ) : null}
      </div>
      <SettingsSection title={t("settings.section.advanced")} bare>
        <div className={cx("set-card", locked && "locked")}>
          <ChevronRow icon="pulse" title={t("settings.advanced.diagnostics")} disabled={locked || !DeviceDetails} onClick={() => setDetailsOpen(true)} />
          <ChevronRow
            icon="link"
            danger
            title={t("settings.advanced.unpair")}
            disabled={locked || (!connected && !deviceId)}
            onClick={() => void unpair()}
          />
          <ChevronRow icon="replay" title={t("settings.advanced.restartSetup")} disabled={locked} onClick={() => void restart()} />
        </div>
        {locked ? <Notice tone="info">{t("hub.updatingMessage")}</Notice> : null}
      </SettingsSection>
      {detailsOpen && DeviceDetails ? <DeviceDetails onClose={() => setDetailsOpen(false)} /> : null}
    </>
  );
}
