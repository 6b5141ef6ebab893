// The firmware panel's two dialogs: the release notes of the offered release, and the
// technical details of the device and the update with the tail of the update log.
import { appBuild, appVersion, sourceCommit } from "../../core/bridge";
import { useTranslate } from "../../shared/settings/settingsStore";
import type { FirmwareState } from "../update/firmwareStore";
import { DoneDialog } from "./DoneDialog";
import type { HubState } from "./useHubState";

const SHOWN_LOG_LINES = 20;
const EMPTY = "—";

export function ReleaseNotesDialog({ notes, onClose }: { notes: readonly string[]; onClose(): void }) {
  const t = useTranslate();
  return (
    <DoneDialog title={t("firmware.releaseNotes.title")} width={460} onClose={onClose}>
      <ul className="hub-notes">
        {notes.map((line, index) => (
          <li key={index}>{line}</li>
        ))}
      </ul>
    </DoneDialog>
  );
}

function technicalRows(hub: HubState, t: (key: string) => string): [string, string | null | undefined][] {
  const { firmware, device, shown } = hub;
  const info = device.snapshot.firmwareInfo;
  const stepProgress = firmware.phaseProgress;
  return [
    [t("firmware.currentVersion"), info?.firmwareVersion],
    [t("firmware.newVersion"), shown.targetVersion],
    ["Build", firmware.activeUpdate?.targetBuild ?? firmware.manifest?.buildId],
    ["Serial", hub.model.deviceID],
    ["Hardware", info?.hardwareModel],
    ["Slot", info?.activeSlot],
    ["OTA", info?.bootState],
    ["USB", device.evidence],
    [t("firmware.releaseId"), firmware.activeUpdate?.releaseID ?? firmware.release?.releaseId],
    [t("firmware.diagnosticCode"), firmware.error?.diagnosticCode],
    ...(stepProgress !== null && Number.isFinite(stepProgress)
      ? [[t("firmware.technical.phaseProgress"), `${Math.round(stepProgress * 100)}%`] as [string, string]]
      : []),
  ];
}

// `system`: the name of the computer's system, once known.
export function TechnicalDetailsDialog({ hub, system, onClose }: { hub: HubState; system: string | null; onClose(): void }) {
  const t = useTranslate();
  const log: FirmwareState["logLines"] = hub.firmware.logLines.slice(-SHOWN_LOG_LINES);
  const about = [
    `Qorvex ${appVersion} (${appBuild})${system ? ` · ${system}` : ""}`,
    `Commit ${sourceCommit}`,
    "Release",
  ];
  return (
    <DoneDialog title={t("firmware.technical.title")} width={560} onClose={onClose}>
      <div className="hub-technical">
        <dl className="hub-facts-table">
          {technicalRows(hub, t).map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value === null || value === undefined || value === "" ? EMPTY : value}</dd>
            </div>
          ))}
        </dl>
        <h4>{t("settings.about.title")}</h4>
        <pre className="hub-log">{about.join("\n")}</pre>
        {log.length > 0 ? <pre className="hub-log">{log.join("\n")}</pre> : null}
      </div>
    </DoneDialog>
  );
}
