// The device details: what the connected device told, or what is remembered of the last one,
// and, folded away, the link's technical facts with the manual choice of the port.
import { copyText } from "../../core/bridge";
import { Disclosure } from "../../shared/kit/Disclosure";
import { Select } from "../../shared/kit/Select";
import { CopyDetailRow, DetailRow } from "../../shared/settings/SettingsBlocks";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { formatDate } from "../../shared/texts/dateFormat";
import type { SerialPortEntry } from "../../core/commands";
import { deviceSession } from "../deviceSession";
import { isConnected } from "../deviceStore";
import { DoneDialog } from "./DoneDialog";

const EMPTY = "—";

// A stand-in port of the browser preview and the tests is named by its label alone.
export function portLabel(port: SerialPortEntry): string {
  return port.path.startsWith("mock") ? port.label : `${port.label} · ${port.path}`;
}

export function DeviceDetailsDialog({ onClose }: { onClose(): void }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const { snapshot, ports, selectedPortPath, lastUSBCheckAt } = deviceSession.store();
  const connected = isConnected(snapshot);
  const info = snapshot.firmwareInfo;
  const unknown = t("common.unknown");
  const serial = info?.deviceId ?? snapshot.deviceId;
  const checked =
    lastUSBCheckAt === null
      ? t("hub.notChecked")
      : formatDate(lastUSBCheckAt, language, {
          day: "numeric",
          month: "short",
          year: "numeric",
          hour: "2-digit",
          minute: "2-digit",
        });
  const options =
    ports.length > 0 ? ports.map((port) => ({ value: port.path, label: portLabel(port) })) : [{ value: "", label: EMPTY }];

  return (
    <DoneDialog
      title={t("device.details")}
      subtitle={t(connected ? "device.details.subtitle" : "hub.lastDetails")}
      width={520}
      onClose={onClose}
    >
      <div className="set-card hub-details">
        <DetailRow title="Qorvex" value={t(`device.connection.${snapshot.connectionState}`)} />
        {serial ? (
          <CopyDetailRow title={t("device.serial")} value={serial} mono copyLabel={t("common.copy")} copy={copyText} />
        ) : (
          <DetailRow title={t("device.serial")} value={unknown} />
        )}
        <DetailRow title={t("device.firmware")} value={info?.firmwareVersion || unknown} mono={!!info?.firmwareVersion} />
        <DetailRow title={t("device.hardware")} value={info?.hardwareModel || unknown} mono={!!info?.hardwareModel} />
        <DetailRow title={t("hub.usbChecked")} value={checked} />
      </div>
      <Disclosure title={t("settings.advanced.technical")} className="hub-details-technical">
        <div className="set-card">
          <DetailRow title={t("device.port")} value={snapshot.portPath ?? EMPTY} mono />
          <DetailRow
            title={t("device.build")}
            value={info ? (info.buildNumber !== null ? String(info.buildNumber) : info.build || EMPTY) : EMPTY}
            mono
          />
          <DetailRow title={t("device.otaState")} value={info?.bootState ?? EMPTY} mono />
          <DetailRow title={t("device.activeSlot")} value={info?.activeSlot ?? EMPTY} mono />
          <DetailRow title={t("device.cloud")} value={t(`device.cloud.${snapshot.cloudState}`)} />
          <div className="set-row set-port">
            <span className="set-text">
              <span className="set-title">{t("device.manualPort")}</span>
              <span className="set-subtitle">{t("device.manualPort.subtitle")}</span>
            </span>
            <Select<string>
              value={ports.length > 0 ? selectedPortPath : ""}
              options={options}
              label={t("device.manualPort")}
              width={220}
              disabled={connected || ports.length === 0}
              onChange={(path) => deviceSession.setSelectedPort(path)}
            />
          </div>
        </div>
        <p className="hub-hint">{t("hub.manualPortHint")}</p>
      </Disclosure>
    </DoneDialog>
  );
}
