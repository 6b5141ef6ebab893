// The device's connection at the foot of the sidebar; it opens the device pane of the
// settings. Without a device link the device counts as not connected.
import { useTranslate } from "../../shared/settings/settingsStore";
import { Icon } from "../../shared/kit/Icon";
import { FrameLinkStore, useLinked, type ConnectionState } from "../../shared/feature/frameLinks";
import { Navigator } from "./navigator";

export function connectionText(state: ConnectionState): string {
  switch (state) {
    case "connected":
      return "workflow.connected";
    case "connecting":
    case "reconnecting":
    case "scanning":
      return "workflow.connecting";
    case "error":
      return "workflow.deviceError";
    default:
      return "workflow.disconnected";
  }
}

export function DeviceButton({ compact }: { compact: boolean }) {
  const t = useTranslate();
  const device = FrameLinkStore((links) => links.device);
  const state = useLinked<{ connectionState: ConnectionState }, ConnectionState>(
    device?.connection,
    (connection) => connection.connectionState,
    "disconnected",
  );
  const connected = state === "connected";
  const title = t("workflow.device");
  const stateText = t(connectionText(state));
  const tip = `${title}: ${stateText}`;
  return (
    <button
      type="button"
      className="device-btn"
      data-tip={tip}
      aria-label={compact ? tip : undefined}
      onClick={() => Navigator.openSettings("device")}
    >
      <Icon name={connected ? "cable" : "cableOff"} size={20} className={connected ? "connected" : undefined} />
      {compact ? null : (
        <span className="device-text">
          <span className="device-title">{title}</span>
          <span className="device-state">{stateText}</span>
        </span>
      )}
    </button>
  );
}
