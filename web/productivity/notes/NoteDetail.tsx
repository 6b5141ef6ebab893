// The detail side of the notes page: the shown note, its preview and the button that puts it
// on the display.
import { Button, IconButton } from "../../shared/kit/Button";
import { Disclosure } from "../../shared/kit/Disclosure";
import { EmptyState } from "../../shared/kit/EmptyState";
import { openMenu } from "../../shared/kit/overlayStore";
import { Spinner } from "../../shared/kit/Spinner";
import { DevicePreview } from "../../shared/notes/DevicePreview";
import { SettingsStore, useTranslate, type Translate } from "../../shared/settings/settingsStore";
import { formatDate, formatTime } from "../../shared/texts/dateFormat";
import { NOTE_DEVICE_LIMIT, type Note } from "../../shared/notes/note";
import { editNote, noteMenuItems } from "./noteMenu";
import type { NoteStoreApi } from "./noteStore";
import { codePointLength, noteListTitle } from "./noteText";
import type { NoteConditions } from "./useNoteConditions";

// Why the show button is off when it is, else what it does.
export function showTip(t: Translate, conditions: NoteConditions): string {
  if (conditions.focusBusy) return t("notes.showAfterFocus");
  if (!conditions.connected) return t("notes.deviceOffline");
  if (conditions.updateHold) return t("notes.conn.updating");
  if (conditions.needsFirmware) return t("notes.msg.firmware");
  return t("notes.showHint");
}

interface DetailProps {
  notes: NoteStoreApi;
  note: Note | null;
  conditions: NoteConditions;
}

export function NoteDetail({ notes, note, conditions }: DetailProps) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const isSending = notes((state) => state.isSending);
  const isRestoring = notes((state) => state.isRestoringNote);
  const saved = notes((state) => (note ? state.notes.find((entry) => entry.id === note.id) ?? null : null));
  if (!note) {
    return (
      <div className="note-detail empty">
        <EmptyState icon="noteFilled" title={t("notes.noneSelected")} />
      </div>
    );
  }
  const isTemplate = saved === null;
  const canShow = !conditions.focusBusy && notes.canSendToDevice(note);
  return (
    <div className="note-detail">
      <div className="note-detail-head">
        <span className="note-kind">{isTemplate ? t("notes.template") : t("notes.note")}</span>
        <span className="note-detail-tools">
          {saved ? (
            <IconButton
              icon={saved.isFavorite ? "starFilled" : "star"}
              label={saved.isFavorite ? t("notes.unfavorite") : t("notes.favorite")}
              ink={saved.isFavorite ? "accent" : undefined}
              onClick={() => notes.toggleFavorite(saved)}
            />
          ) : null}
          <IconButton icon="edit" label={t("notes.edit")} onClick={() => editNote(notes, note)} />
          <IconButton
            icon="more"
            label={t("notes.actions")}
            onClick={(event) => openMenu(event.currentTarget, noteMenuItems(notes, note, isTemplate, t))}
          />
        </span>
      </div>
      <div className="note-detail-scroll">
        <h2 className="note-detail-title">{noteListTitle(note, t("notes.untitled"))}</h2>
        {saved ? (
          <div className="note-detail-date">
            {formatDate(saved.updatedAt, language, { day: "numeric", month: "short", year: "numeric" })},{" "}
            {formatTime(saved.updatedAt, language)}
          </div>
        ) : null}
        <p className="note-detail-body">{note.body}</p>
        <Disclosure title={t("notes.displayPreview")} defaultOpen className="note-preview-disclosure">
          {codePointLength(note.body) > NOTE_DEVICE_LIMIT ? <p className="note-hint">{t("notes.first180")}</p> : null}
          <DevicePreview note={note} idleTitle={t("notes.idle")} maxWidth={300} />
        </Disclosure>
      </div>
      <div className="note-detail-foot">
        {isSending || isRestoring ? <Spinner size={16} /> : null}
        <Button
          variant="prominent"
          icon="display"
          disabled={!canShow}
          tip={showTip(t, conditions)}
          tipWhenDisabled
          onClick={() => void notes.sendSelectedNote()}
        >
          {t("notes.show")}
        </Button>
      </div>
    </div>
  );
}
