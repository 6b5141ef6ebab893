// The hub's advanced tab: the firmware panel, then the maintenance rows (test, reboot,
// disconnect or connect, details). A row is enabled only when its operation would act.
import { ChevronRow, SettingsSection } from "../../shared/settings/SettingsBlocks";
import { useTranslate } from "../../shared/settings/settingsStore";
import { deviceSession } from "../deviceSession";
import { FirmwarePanel } from "./FirmwarePanel";
import { rebootRow } from "./hubModel";
import type { HubState } from "./useHubState";

export interface AdvancedTabProps {
  hub: HubState;
  system: string | null;
  lastAction: "test" | "reboot" | null;
  // The result of the last action this hub started, as a text key.
  resultKey: string | null;
  onTest(): void;
  onReboot(): void;
  onDetails(): void;
}

export function HubAdvancedTab({ hub, system, lastAction, resultKey, onTest, onReboot, onDetails }: AdvancedTabProps) {
  const t = useTranslate();
  const { device, model, connected, focusActive } = hub;
  const locked = model.controlsLocked;
  const reboot = rebootRow(device, model, focusActive, lastAction === "reboot" ? resultKey : null);
  const testRunning = lastAction === "test" && device.isPerformingMaintenance;

  return (
    <div className="hub-advanced">
      <FirmwarePanel hub={hub} system={system} />
      <SettingsSection title={t("hub.advanced")}>
        <ChevronRow
          icon="pulse"
          title={t("hub.test")}
          subtitle={t(lastAction === "test" && resultKey ? resultKey : "hub.testHint")}
          disabled={!connected || locked}
          busy={testRunning}
          onClick={onTest}
        />
        <ChevronRow
          icon="power"
          danger
          title={t("hub.reboot")}
          subtitle={t(reboot.subtitleKey)}
          disabled={!reboot.enabled}
          onClick={onReboot}
        />
        <ChevronRow
          icon={connected ? "cableOff" : "cable"}
          title={t(connected ? "hub.disconnect" : "hub.connect")}
          subtitle={t(connected ? "hub.disconnectHint" : "hub.disconnectedMessage")}
          disabled={locked}
          onClick={() => void (connected ? deviceSession.disconnect() : deviceSession.scanAndConnect())}
        />
        <ChevronRow
          icon="info"
          title={t("hub.details")}
          subtitle={`${t("hub.cloud")}: ${t(`device.cloud.${device.snapshot.cloudState}`)}`}
          onClick={onDetails}
        />
      </SettingsSection>
    </div>
  );
}
