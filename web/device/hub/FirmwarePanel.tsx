// The firmware panel of the hub's advanced tab: what the update is doing, the one action that
// moves it on, and the ways into its notes and details. Every decision is the updater's; the
// panel only calls it.
import { useState } from "react";
import { Button } from "../../shared/kit/Button";
import type { KitIconName } from "../../shared/kit/icons";
import { ProgressBar } from "../../shared/kit/ProgressBar";
import { Spinner } from "../../shared/kit/Spinner";
import { useTranslate } from "../../shared/settings/settingsStore";
import { firmwareUpdater } from "../update/firmwareService";
import type { PresentationAction } from "../update/updatePresentation";
import { isChecking, isUpdating } from "../update/updateProgress";
import { ReleaseNotesDialog, TechnicalDetailsDialog } from "./FirmwareDialogs";
import type { HubState } from "./useHubState";

const ACTION_ICONS: Record<PresentationAction, KitIconName> = {
  connect: "cable",
  check: "refresh",
  confirm: "refresh",
  update: "download",
  done: "checkmark",
};

function actionLabelKey(action: PresentationAction, phase: string): string {
  switch (action) {
    case "check":
      return phase === "failed" ? "firmware.retry.action" : "firmware.check.action";
    case "update":
      return "firmware.update.action";
    case "done":
      return "common.done";
    default:
      return "firmware.check.action";
  }
}

function runAction(action: PresentationAction, interrupted: boolean): void {
  if (action === "check") {
    if (interrupted) firmwareUpdater.retryInterrupted();
    else firmwareUpdater.checkForUpdate(false);
  } else if (action === "update") {
    firmwareUpdater.startUpdate();
  } else if (action === "done") {
    firmwareUpdater.acknowledgeSuccess();
  } else if (action === "confirm") {
    firmwareUpdater.recheckConfirmation();
  }
}

export function FirmwarePanel({ hub, system }: { hub: HubState; system: string | null }) {
  const t = useTranslate();
  const [notesOpen, setNotesOpen] = useState(false);
  const [technicalOpen, setTechnicalOpen] = useState(false);
  const { firmware, shown, connected, model } = hub;
  const checking = isChecking(firmware);
  const updating = isUpdating(firmware);
  const action = shown.action !== "connect" ? shown.action : null;
  const recoveryHeld = firmware.interrupted && (firmware.recoveryPaused || firmware.recoveryBlocked || !connected);
  const actionDisabled = checking || (action === "update" && !connected) || recoveryHeld;
  const notes = firmware.manifest?.releaseNotes ?? [];
  const version = hub.device.snapshot.firmwareInfo?.firmwareVersion;

  return (
    <section className="hub-card hub-firmware" aria-label={t("hub.firmware")}>
      <div className="hub-firmware-head">
        <div className="hub-firmware-text">
          <strong>
            {t("hub.firmware")}
            {connected && version ? <span className="hub-version">{version}</span> : null}
          </strong>
          <span className="muted">{t(shown.titleKey)}</span>
        </div>
        {checking ? <Spinner size={16} aria-label={t("firmware.checking.title")} /> : null}
      </div>
      {updating ? (
        <div className="hub-firmware-progress">
          <ProgressBar value={model.progress} />
          <span className="muted">
            {t("firmware.keepConnected")} {t(`firmware.stage.${shown.phase}`)}
          </span>
        </div>
      ) : firmware.notice ? (
        <p className="hub-notice">{firmware.notice}</p>
      ) : null}
      <div className="hub-firmware-actions">
        {action ? (
          <Button
            variant="prominent"
            size="compact"
            icon={ACTION_ICONS[action]}
            disabled={actionDisabled}
            onClick={() => runAction(action, firmware.interrupted)}
          >
            {t(actionLabelKey(action, shown.phase))}
          </Button>
        ) : null}
        {firmware.interrupted ? (
          <Button size="compact" onClick={() => firmwareUpdater.dismissInterruption()}>
            {t("firmware.interrupted.later")}
          </Button>
        ) : null}
        {shown.phase === "failed" || shown.phase === "rolledBack" ? (
          <Button size="compact" variant="ghost" onClick={() => setTechnicalOpen(true)}>
            {t("firmware.details.action")}
          </Button>
        ) : null}
        {notes.length > 0 ? (
          <Button size="compact" variant="ghost" icon="sparkle" onClick={() => setNotesOpen(true)}>
            {t("firmware.releaseNotes.title")}
          </Button>
        ) : null}
        <Button size="compact" variant="ghost" icon="info" onClick={() => setTechnicalOpen(true)}>
          {t("firmware.technical.title")}
        </Button>
      </div>
      {notesOpen ? <ReleaseNotesDialog notes={notes} onClose={() => setNotesOpen(false)} /> : null}
      {technicalOpen ? <TechnicalDetailsDialog hub={hub} system={system} onClose={() => setTechnicalOpen(false)} /> : null}
    </section>
  );
}
