// A card in the corner of the content while a newer firmware waits; it leads to the device
// pane of the settings.
import { useTranslate } from "../../shared/settings/settingsStore";
import { Icon } from "../../shared/kit/Icon";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { Navigator } from "./navigator";

export function FirmwareNotice() {
  const t = useTranslate();
  const firmware = FrameLinkStore((links) => links.firmware);
  const available = useLinked(firmware?.notice, (notice) => notice.stage === "updateAvailable", false);
  const version = useLinked(firmware?.notice, (notice) => notice.firmwareVersion, null);
  if (!available) return null;
  return (
    <button type="button" className="firmware-notice" onClick={() => Navigator.openSettings("device")}>
      <Icon name="download" size={20} />
      <div>
        <div className="title">{t("firmware.notice.title")}</div>
        <div className="subtitle">{t("firmware.notice.subtitle", version || t("firmware.version.new"))}</div>
      </div>
    </button>
  );
}
