// The quick-note editor: a short text for the device's display, a colour, a preview, and
// Save and Send. The same editor serves the main window's dialog and the quick-note window.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { Button, IconButton } from "../kit/Button";
import { Icon } from "../kit/Icon";
import { cx } from "../kit/classNames";
import { formatNumber } from "../texts/dateFormat";
import type { Language } from "../texts/language";
import { translate } from "../texts/textTable";
import { DevicePreview } from "../notes/DevicePreview";
import { isNoteEmpty, QUICK_STYLES, type Note, type QuickStyle } from "../notes/note";
import { canSendQuickNote, quickNoteSendState, type QuickNoteContext } from "./channel";
import { faceDataUrl } from "../brand/faceArt";

export interface QuickNoteModel {
  language: Language;
  draft: Note;
  context: QuickNoteContext;
  // Changes each time the editor is presented again.
  presented: number;
  setBody(body: string): void;
  applyStyle(style: QuickStyle): void;
  save(): Promise<boolean>;
  send(): Promise<boolean>;
  close(): void;
  // Changes when the outcome of an earlier save or send arrives late; the shown error goes.
  settled?: number;
}

const glyph = faceDataUrl(0, "none");

export function QuickNoteEditor({
  model,
  header,
}: {
  model: QuickNoteModel;
  header?: (close: () => void) => ReactNode;
}) {
  const t = (key: string) => translate(model.language, key);
  const area = useRef<HTMLTextAreaElement>(null);
  const [focused, setFocused] = useState(false);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<"saveFailed" | "failed" | null>(null);
  const [preview, setPreview] = useState(false);
  const { draft, context } = model;
  const busy = sending || context.isSending;
  const empty = isNoteEmpty(draft);
  const canSend = canSendQuickNote(draft, context) && !sending;
  const state = quickNoteSendState(draft, context);

  useEffect(() => {
    const timer = setTimeout(() => area.current?.focus(), 40);
    return () => clearTimeout(timer);
  }, [model.presented]);
  useEffect(() => setError(null), [model.settled]);

  const close = () => {
    if (!busy) model.close();
  };
  // A save or send that throws failed as surely as one that answers false: the user sees it.
  const outcome = async (run: () => Promise<boolean>) => {
    try {
      return await run();
    } catch {
      return false;
    }
  };
  const save = async () => {
    if (empty || busy) return;
    if (await outcome(() => model.save())) model.close();
    else setError("saveFailed");
  };
  const send = async () => {
    if (!canSend) return;
    setSending(true);
    const sent = await outcome(() => model.send());
    setSending(false);
    if (sent) model.close();
    else setError("failed");
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const ctrl = event.ctrlKey || event.metaKey;
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (ctrl && event.key.toLowerCase() === "s") {
      event.preventDefault();
      void save();
    } else if (ctrl && event.key === "Enter") {
      event.preventDefault();
      void send();
    }
  };
  const count = formatNumber([...draft.body].length, model.language);
  const statusKey = error ?? state;
  const statusIcon = error ? "errorCircle" : state === "ready" ? "cable" : "info";

  return (
    <div className="quick-note" onKeyDown={onKeyDown}>
      {header ? (
        header(close)
      ) : (
        <div className="quick-head">
          <span className="quick-glyph">
            <img src={glyph} alt="" />
          </span>
          <span className="quick-title">{t("quick.title")}</span>
          <IconButton icon="close" small label={t("quick.close")} onClick={close} />
        </div>
      )}
      <div className={cx("quick-editor", focused && "focused")}>
        <textarea
          ref={area}
          value={draft.body}
          placeholder={t("quick.placeholder")}
          spellCheck={false}
          onFocus={() => setFocused(true)}
          onBlur={() => setFocused(false)}
          onChange={(event) => {
            model.setBody(event.target.value);
            setError(null);
          }}
        />
        <span className="quick-count">{count}</span>
      </div>
      <div className="quick-styles">
        {QUICK_STYLES.map((style) => (
          <button
            key={style.label}
            type="button"
            className={cx("quick-swatch", style.backgroundHex.toLowerCase() === draft.backgroundHex.toLowerCase() && "selected")}
            style={{ background: style.backgroundHex }}
            aria-label={t(style.label)}
            data-tip={t(style.label)}
            onClick={() => model.applyStyle(style)}
          />
        ))}
        <IconButton
          icon={preview ? "eyeOff" : "eye"}
          small
          label={t("quick.preview")}
          aria-pressed={preview}
          onClick={() => setPreview((shown) => !shown)}
        />
      </div>
      {preview ? <DevicePreview note={empty ? null : draft} idleTitle="" height={118} /> : null}
      <div className={cx("quick-status", error !== null && "error")} role="status">
        <Icon name={statusIcon} size={14} />
        <span>{t(`quick.${statusKey}`)}</span>
      </div>
      <div className="quick-footer">
        <Button tip="Ctrl+S" disabled={empty || busy} onClick={() => void save()}>
          {t("quick.save")}
        </Button>
        <Button
          variant="prominent"
          icon="display"
          loading={busy}
          tip="Ctrl+Enter"
          disabled={!canSend}
          onClick={() => void send()}
        >
          {t(busy ? "quick.sending" : "quick.send")}
        </Button>
      </div>
    </div>
  );
}
