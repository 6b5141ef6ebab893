// The note editor dialog: title and text, the length the display can take, a preview with a
// warning when the colours are hard to read, the look of the note, and save or show.
import type { KeyboardEvent } from "react";
import { Button } from "../../shared/kit/Button";
import { cx } from "../../shared/kit/classNames";
import { Dialog } from "../../shared/kit/Dialog";
import { Disclosure } from "../../shared/kit/Disclosure";
import { Icon } from "../../shared/kit/Icon";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { TextArea, TextField } from "../../shared/kit/TextField";
import { DevicePreview } from "../../shared/notes/DevicePreview";
import { useTranslate } from "../../shared/settings/settingsStore";
import { hasReadableContrast } from "./contrast";
import { NOTE_ALIGNMENTS, NOTE_DEVICE_LIMIT, NOTE_FONT_SIZES, type Note, type NoteAlignment } from "../../shared/notes/note";
import { BACKGROUND_PALETTE, NOTE_COMPACT_LIMIT, NOTE_TITLE_FIELD_LIMIT, TEXT_PALETTE, type PaletteEntry } from "./noteFields";
import type { NoteStoreApi } from "./noteStore";
import { codePointLength, isNoteEmpty, normalizeNoteBody, normalizeNoteHex } from "./noteText";
import type { NoteConditions } from "./useNoteConditions";

const alignIcons = { leading: "alignLeft", center: "alignCenter", trailing: "alignRight" } as const;

// What the editor warns about the body's length.
export function bodyLengthHints(body: string): { count: number; over: boolean; warning: "first180" | "compact" | null } {
  const normalised = codePointLength(normalizeNoteBody(body, false));
  const count = codePointLength(body);
  const over = normalised > NOTE_COMPACT_LIMIT;
  const warning = count > NOTE_DEVICE_LIMIT ? "first180" : over ? "compact" : null;
  return { count, over, warning };
}

function Swatches({
  label,
  palette,
  value,
  onPick,
}: {
  label: string;
  palette: readonly PaletteEntry[];
  value: string;
  onPick(hex: string): void;
}) {
  const t = useTranslate();
  return (
    <div className="note-swatches">
      <span className="note-style-label">{label}</span>
      <div className="note-swatch-row" role="radiogroup" aria-label={label}>
        {palette.map((entry) => {
          const selected = normalizeNoteHex(value, entry.hex) === entry.hex;
          const name = t(`notes.color.${entry.name}`);
          return (
            <button
              key={entry.name}
              type="button"
              role="radio"
              aria-checked={selected}
              aria-label={name}
              data-tip={name}
              className={cx("note-swatch", selected && "selected")}
              style={{ background: entry.hex }}
              onClick={() => onPick(entry.hex)}
            />
          );
        })}
      </div>
    </div>
  );
}

// The draft holds text or a look that closing would drop: a note not saved yet with a title or
// text, or a saved note changed since.
export function hasUnsavedEdits(draft: Note, notes: readonly Note[]): boolean {
  const saved = notes.find((note) => note.id === draft.id);
  if (!saved) return draft.title.trim() !== "" || draft.body.trim() !== "";
  const fields = ["title", "body", "backgroundHex", "textHex", "fontSize", "alignment"] as const;
  return fields.some((field) => saved[field] !== draft[field]);
}

export interface NoteEditorProps {
  notes: NoteStoreApi;
  conditions: NoteConditions;
}

export function NoteEditor({ notes, conditions }: NoteEditorProps) {
  const t = useTranslate();
  const draft = notes((state) => state.draft);
  const selectedSavedNoteID = notes((state) => state.selectedSavedNoteID);
  const isSending = notes((state) => state.isSending);
  const unsaved = notes((state) => hasUnsavedEdits(state.draft, state.notes));
  notes((state) => state.isRestoringNote);

  const update = (change: Partial<Note>) => notes.updateDraft((current) => ({ ...current, ...change }));
  const { count, over, warning } = bodyLengthHints(draft.body);
  const empty = isNoteEmpty(draft);
  const canSend = notes.canSendToDevice(draft) && !conditions.focusBusy && !isSending;
  const readable = hasReadableContrast(draft.backgroundHex, draft.textHex);

  const save = () => {
    if (empty) return;
    if (notes.saveDraft()) notes.closeEditor();
  };
  const send = () => {
    if (canSend) void notes.sendDraft();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    if (event.key === "s" || event.key === "S") {
      event.preventDefault();
      save();
    } else if (event.key === "Enter") {
      event.preventDefault();
      send();
    }
  };

  let sendLabel = t("notes.deviceOffline");
  if (conditions.focusBusy) sendLabel = t("notes.focusRunning");
  else if (isSending) sendLabel = t("notes.sending");
  else if (conditions.connected) sendLabel = t("notes.show");

  const footer = (
    <>
      <Button onClick={() => notes.closeEditor()}>{t("notes.cancel")}</Button>
      <Button disabled={empty} tip="Ctrl+S" icon="save" onClick={save}>
        {t("notes.save")}
      </Button>
      <Button variant="prominent" icon="display" loading={isSending} disabled={!canSend} tip={conditions.needsFirmware ? t("notes.msg.firmware") : "Ctrl+Enter"} tipWhenDisabled onClick={send}>
        {sendLabel}
      </Button>
    </>
  );

  return (
    <Dialog
      open
      onClose={() => notes.closeEditor()}
      keepOnBackdrop={unsaved}
      title={selectedSavedNoteID === null ? t("notes.new") : t("notes.editTitle")}
      icon="compose"
      width={560}
      height={680}
      closeLabel={t("notes.cancel")}
      footer={footer}
      className="note-editor"
      onKeyDown={onKeyDown}
    >
      <label className="note-field">
        <span className="note-style-label">{t("notes.titleField")}</span>
        <TextField
          value={draft.title}
          maxLength={NOTE_TITLE_FIELD_LIMIT}
          placeholder={t("notes.titlePlaceholder")}
          onChange={(event) => update({ title: event.target.value })}
        />
      </label>
      <label className="note-field">
        <span className="note-style-label">{t("notes.body")}</span>
        <TextArea
          data-autofocus
          value={draft.body}
          rows={7}
          style={{ minHeight: 180 }}
          placeholder={t("notes.bodyPlaceholder")}
          onChange={(event) => update({ body: event.target.value })}
        />
      </label>
      <div className="note-length">
        <span className={cx("note-count", over && "over")} data-testid="note-count">
          {t("notes.characters", count)}
        </span>
        {warning ? (
          <span className="note-length-warning" role="status">
            <Icon name="info" size={14} />
            {t(`notes.${warning}`)}
          </span>
        ) : null}
      </div>
      <Disclosure title={t("notes.displayPreview")} className="note-preview-disclosure">
        <div className="note-preview-head">
          <strong>{t("notes.preview")}</strong>
          <span>{t("notes.previewHint")}</span>
        </div>
        <DevicePreview note={empty ? null : draft} idleTitle={t("notes.preview")} height={154} />
        {readable ? null : (
          <div className="note-contrast" role="alert">
            <Icon name="eye" size={15} />
            <span>{t("notes.contrastWarning")}</span>
            <Button size="compact" onClick={() => notes.applyAutomaticTextColor()}>
              {t("notes.autoColor")}
            </Button>
          </div>
        )}
        <div className="note-style">
          <div className="note-style-title">
            <strong>{t("notes.look")}</strong>
            <Button size="compact" variant="ghost" icon="sparkle" onClick={() => notes.applyAutomaticTextColor()}>
              {t("notes.autoContrast")}
            </Button>
          </div>
          <Swatches label={t("notes.background")} palette={BACKGROUND_PALETTE} value={draft.backgroundHex} onPick={(hex) => update({ backgroundHex: hex })} />
          <Swatches label={t("notes.text")} palette={TEXT_PALETTE} value={draft.textHex} onPick={(hex) => update({ textHex: hex })} />
          <div className="note-style-row">
            <span className="note-style-label">{t("notes.font")}</span>
            <SegmentedControl
              value={draft.fontSize}
              options={NOTE_FONT_SIZES}
              label={(size) => t(`notes.font.${size}`)}
              onChange={(fontSize) => update({ fontSize })}
              aria-label={t("notes.font")}
            />
          </div>
          <div className="note-style-row">
            <span className="note-style-label">{t("notes.alignment")}</span>
            <div className="note-align" role="group" aria-label={t("notes.alignment")}>
              {NOTE_ALIGNMENTS.map((alignment: NoteAlignment) => (
                <button
                  key={alignment}
                  type="button"
                  aria-pressed={draft.alignment === alignment}
                  aria-label={t(`notes.align.${alignment}`)}
                  data-tip={t(`notes.align.${alignment}`)}
                  className={cx("h-icon-btn quiet", draft.alignment === alignment && "on")}
                  onClick={() => update({ alignment })}
                >
                  <Icon name={alignIcons[alignment]} size={16} />
                </button>
              ))}
            </div>
          </div>
        </div>
      </Disclosure>
    </Dialog>
  );
}
