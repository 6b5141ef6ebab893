// The settings section: every preference of the program on four panes. The page keeps no
// preference itself; each row reads the store that owns its value and calls that owner, so a
// change takes effect and is saved at once.
import { useEffect, useState } from "react";
import { osInfo } from "../../core/bridge";
import { deviceSession } from "../../device/deviceSession";
import { firmwareUpdater } from "../../device/update/firmwareService";
import { isUpdating } from "../../device/update/updateProgress";
import type { PageRehearsal } from "../../shared/feature/screens";
import { PageShell } from "../../shared/kit/PageShell";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { useTranslate } from "../../shared/settings/settingsStore";
import { UiStore } from "../frame/uiStore";
import { AppPane } from "./AppPane";
import { FocusPane } from "./FocusPane";
import { GeneralPane } from "./GeneralPane";
import { SettingsOwners } from "./settingsOwners";

export const SETTINGS_PANES = ["general", "focus", "device", "app"] as const;
export type SettingsPane = (typeof SETTINGS_PANES)[number];

function asPane(name: string): SettingsPane {
  return (SETTINGS_PANES as readonly string[]).includes(name) ? (name as SettingsPane) : "general";
}

// While a firmware update runs or waits for the device's confirmation the page opens on the
// device pane, where the update is followed; else on the pane last asked for.
function usePane(updating: boolean): [SettingsPane, (pane: SettingsPane) => void] {
  const [pane, setPane] = useState<SettingsPane>(() => (updating ? "device" : asPane(UiStore.getState().settingsPane)));
  const request = UiStore((state) => state.settingsRequest);
  useEffect(() => {
    if (request > 0) setPane(asPane(UiStore.getState().settingsPane));
  }, [request]);
  return [pane, setPane];
}

export default function SettingsPage() {
  const t = useTranslate();
  const locked = deviceSession.store((state) => state.firmwareUpdateSuspended);
  const updating = firmwareUpdater.store(({ state }) => isUpdating(state) || state.confirmationDeferred);
  const [pane, setPane] = usePane(locked || updating);
  const DeviceHub = SettingsOwners.deviceHub;

  return (
    <PageShell
      title={t("settings.title")}
      scrolls={false}
      actions={
        <SegmentedControl<SettingsPane>
          value={pane}
          options={SETTINGS_PANES}
          label={(name) => t(`settings.tab.${name}`)}
          onChange={setPane}
        />
      }
    >
      {pane === "device" ? (
        <div className="settings-device">{DeviceHub ? <DeviceHub /> : null}</div>
      ) : (
        <div className="settings-scroll">
          <div className="settings-column" key={pane}>
            {pane === "general" ? <GeneralPane /> : pane === "focus" ? <FocusPane /> : <AppPane locked={locked} />}
          </div>
        </div>
      )}
    </PageShell>
  );
}

// Its panes show the system's description, which the program gives on asking: asked before
// the page is drawn ahead, the drawings ahead and every visit start with it instead of drawing
// the panes again when it comes. Its effects ask the program and the cloud for what they show,
// so they are not rehearsed.
SettingsPage.rehearsal = { prepare: () => osInfo() } satisfies PageRehearsal;
