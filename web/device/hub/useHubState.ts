// The stores the device screens read, gathered once per render: the link, the update, the
// focus session (through the frame's links: the device never imports the focus feature) and
// what is derived from them. The screens keep nothing else of their own.
import type { OsInfo } from "../../core/commands";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { deviceSession } from "../deviceSession";
import { isConnected, type DeviceState } from "../deviceStore";
import { firmwareUpdater } from "../update/firmwareService";
import type { FirmwareStoreState } from "../update/firmwareStore";
import { presentation, type Presentation } from "../update/updatePresentation";
import { hubModel, type HubModel } from "./hubModel";

export interface HubState {
  device: DeviceState;
  firmware: FirmwareStoreState["state"];
  connected: boolean;
  focusActive: boolean;
  model: HubModel;
  shown: Presentation;
}

export function useHubState(): HubState {
  const device = deviceSession.store();
  const firmware = firmwareUpdater.store((state) => state.state);
  const focus = FrameLinkStore((links) => links.focus);
  const focusActive = useLinked(focus?.session, (session) => session.underWay, false);
  const connected = isConnected(device.snapshot);
  return {
    device,
    firmware,
    connected,
    focusActive,
    model: hubModel(device, firmware),
    shown: presentation(firmware, connected),
  };
}

// The name of the computer's system as the hub shows it. Windows is named by its generation;
// any other system by the name it gives itself ("Debian GNU/Linux 12").
export function systemName(info: OsInfo): string {
  if (info.platform === "windows") return info.windows11 ? "Windows 11" : "Windows 10";
  return info.name;
}
