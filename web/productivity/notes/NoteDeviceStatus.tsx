// The line at the bottom of the notes page: what the device can do with notes right now.
import { Button, IconButton } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import { openMenu } from "../../shared/kit/overlayStore";
import { frameLinks } from "../../shared/feature/frameLinks";
import { useTranslate, type Translate } from "../../shared/settings/settingsStore";
import type { NoteStoreApi } from "./noteStore";
import type { NoteConditions } from "./useNoteConditions";

export function deviceStatusText(
  t: Translate,
  conditions: NoteConditions,
  state: { isRestoringNote: boolean; cacheNeedsRetry: boolean; cachedNoteCount: number },
): string {
  if (!conditions.connected) return t("notes.conn.offline");
  if (conditions.updateHold) return t("notes.conn.updating");
  if (conditions.focusBusy) return t("notes.conn.focus");
  if (conditions.needsFirmware) return t("notes.msg.firmware");
  if (state.isRestoringNote) return t("notes.conn.restoring");
  if (state.cacheNeedsRetry) return t("notes.conn.retry");
  if (state.cachedNoteCount > 0) return t("notes.conn.cached", state.cachedNoteCount);
  return t("notes.conn.ready");
}

export function NoteDeviceStatus({ notes, conditions }: { notes: NoteStoreApi; conditions: NoteConditions }) {
  const t = useTranslate();
  const isRestoringNote = notes((state) => state.isRestoringNote);
  const isSending = notes((state) => state.isSending);
  const cacheNeedsRetry = notes((state) => state.cacheNeedsRetry);
  const cachedNoteCount = notes((state) => state.cachedNoteCount);
  const canClear = conditions.connected && !conditions.updateHold && !conditions.focusBusy && !isSending && !isRestoringNote;
  return (
    <div className="note-status">
      <Icon name={conditions.connected ? "cable" : "cableOff"} size={15} />
      <span className="note-status-text">
        {deviceStatusText(t, conditions, { isRestoringNote, cacheNeedsRetry, cachedNoteCount })}
      </span>
      {cacheNeedsRetry ? (
        <Button size="compact" icon="refresh" disabled={isRestoringNote} onClick={() => void notes.restorePinnedNoteIfNeeded(false)}>
          {t("notes.resend")}
        </Button>
      ) : null}
      <IconButton
        icon="more"
        small
        label={t("notes.qorvexActions")}
        onClick={(event) =>
          openMenu(event.currentTarget, [
            {
              label: t("notes.idleScreen"),
              icon: "display",
              disabled: !canClear,
              onSelect: () => void notes.clearNoteAndReturnToIdle(),
            },
            { label: t("notes.deviceSettings"), icon: "settings", onSelect: () => frameLinks().navigation?.openSettings?.("device") },
          ])
        }
      />
    </div>
  );
}
