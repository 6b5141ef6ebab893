// The device hub: the device pane of the settings page. A header with the device's id and
// link, a status tab and an advanced tab. It keeps only what the user did here (the tab, the
// last action started, the copied mark, the open dialog); all else is read from the stores on
// every render, so it follows an update as the updater moves it.
import { useEffect, useState } from "react";
import { copyText } from "../../core/bridge";
import { Button, IconButton } from "../../shared/kit/Button";
import { confirmDialog } from "../../shared/kit/overlayStore";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { useTranslate } from "../../shared/settings/settingsStore";
import { frameLinks } from "../../shared/feature/frameLinks";
import { canReboot } from "../capabilities";
import { deviceSession } from "../deviceSession";
import { isConnected } from "../deviceStore";
import { firmwareUpdater } from "../update/firmwareService";
import { DeviceDetailsDialog } from "./DeviceDetailsDialog";
import { HubAdvancedTab } from "./HubAdvancedTab";
import { hubModel } from "./hubModel";
import { HubStatusTab } from "./HubStatusTab";
import { useOsInfo } from "../../shared/osInfo";
import { systemName, useHubState } from "./useHubState";

const TABS = ["status", "advanced"] as const;
type HubTab = (typeof TABS)[number];
type HubAction = "test" | "reboot";

function focusActiveNow(): boolean {
  return frameLinks().focus?.session.getState().underWay ?? false;
}

// Rebooting is judged again when the user has answered: the link may have moved meanwhile.
function rebootAllowedNow(): boolean {
  const device = deviceSession.store.getState();
  const model = hubModel(device, firmwareUpdater.store.getState().state);
  return canReboot(isConnected(device.snapshot), model.controlsLocked, focusActiveNow(), device.snapshot.firmwareInfo);
}

export default function DeviceHub() {
  const t = useTranslate();
  const hub = useHubState();
  const info = useOsInfo();
  const system = info ? systemName(info) : null;
  const [tab, setTab] = useState<HubTab>("status");
  const [lastAction, setLastAction] = useState<HubAction | null>(null);
  const [copied, setCopied] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const { device, model } = hub;
  const connectionState = device.snapshot.connectionState;

  useEffect(() => {
    setCopied(false);
    if (connectionState !== "connected") setLastAction((action) => (action === "test" ? null : action));
  }, [connectionState]);

  const resultKey = lastAction && device.maintenanceResultKey?.startsWith(lastAction) ? `hub.${device.maintenanceResultKey}` : null;

  const test = () => {
    setLastAction("test");
    void deviceSession.checkUSBConnection();
  };
  const reboot = async () => {
    const confirmed = await confirmDialog({
      title: t("hub.rebootConfirm"),
      message: t("hub.rebootMessage"),
      confirmLabel: t("hub.reboot"),
      cancelLabel: t("common.cancel"),
      danger: true,
    });
    if (!confirmed || !rebootAllowedNow()) return;
    setLastAction("reboot");
    void deviceSession.rebootDevice(focusActiveNow());
  };
  const primary = () => {
    if (model.phase === "updating") {
      setTab("advanced");
      return;
    }
    if (model.controlsLocked) return;
    if (hub.connected) test();
    else void deviceSession.scanAndConnect();
  };
  const copyId = () => {
    if (model.deviceID === null) return;
    void copyText(model.deviceID).then(
      () => setCopied(true),
      () => undefined,
    );
  };

  return (
    <div className="device-hub">
      <header className="hub-header">
        <div className="hub-identity">
          <h2>Qorvex IO</h2>
          {model.historical ? <span className="hub-last muted">{t("hub.lastDevice")}</span> : null}
          <span className="hub-id">
            <span className="hub-id-text">{model.deviceID ?? t("hub.personalDevice")}</span>
            {model.deviceID !== null ? (
              <IconButton small icon={copied ? "checkmark" : "copy"} label={t(copied ? "hub.copied" : "hub.copyID")} onClick={copyId} />
            ) : null}
          </span>
          <span className={`hub-state ${connectionState}`}>{t(`device.connection.${connectionState}`)}</span>
        </div>
        <Button size="compact" icon="info" onClick={() => setDetailsOpen(true)}>
          {t("hub.details")}
        </Button>
      </header>
      <SegmentedControl<HubTab>
        className="hub-tabs"
        value={tab}
        options={TABS}
        label={(name) => t(`hub.${name}`)}
        onChange={setTab}
      />
      {tab === "status" ? (
        <HubStatusTab hub={hub} system={system} testResultKey={lastAction === "test" ? resultKey : null} onPrimary={primary} />
      ) : (
        <HubAdvancedTab
          hub={hub}
          system={system}
          lastAction={lastAction}
          resultKey={resultKey}
          onTest={test}
          onReboot={() => void reboot()}
          onDetails={() => setDetailsOpen(true)}
        />
      )}
      {detailsOpen ? <DeviceDetailsDialog onClose={() => setDetailsOpen(false)} /> : null}
    </div>
  );
}
