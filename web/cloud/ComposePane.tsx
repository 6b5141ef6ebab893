// Writing a support message: the category, the text, a screenshot from a file, the
// clipboard or a drop, and whether the versions go along.
import { useEffect, useRef, useState, type DragEvent, type KeyboardEvent } from "react";
import { openImageFile } from "../core/openImageFile";
import { Button } from "../shared/kit/Button";
import { Icon } from "../shared/kit/Icon";
import { SegmentedControl } from "../shared/kit/SegmentedControl";
import { Spinner } from "../shared/kit/Spinner";
import { TextArea } from "../shared/kit/TextField";
import { cx } from "../shared/kit/classNames";
import { SettingsStore, useTranslate } from "../shared/settings/settingsStore";
import { readClipboardImage } from "./clipboardImage";
import { imageSizeText } from "./supportFormat";
import { IMAGE_FILE_LIMIT, prepareSupportImage } from "./supportImage";
import { SUPPORT_CATEGORIES, type SupportCategory } from "./supportOutbox";
import { supportService } from "./supportService";
import { canSend, codePointLength, MESSAGE_LIMIT } from "./supportState";

const IMAGE_FILTERS = [{ name: "Images", extensions: ["png", "jpg", "jpeg", "webp", "bmp", "gif"] }];
const FOCUS_DELAY_MS = 60;

function imageFileOf(files: FileList | null | undefined): File | null {
  return Array.from(files ?? []).find((file) => file.type.startsWith("image/")) ?? null;
}

function hasImageFile(event: DragEvent): boolean {
  return Array.from(event.dataTransfer.items).some((item) => item.kind === "file" && item.type.startsWith("image/"));
}

export function ComposePane({ preparing, setPreparing }: { preparing: boolean; setPreparing(value: boolean): void }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const { store } = supportService;
  const draft = store((state) => state.draft);
  const online = store((state) => state.networkAvailable);
  const sendable = store(canSend) && !preparing;
  const [imageError, setImageError] = useState(false);
  const [dropTarget, setDropTarget] = useState(false);
  const message = useRef<HTMLTextAreaElement>(null);
  const busy = useRef(false);

  useEffect(() => {
    const timer = window.setTimeout(() => message.current?.focus(), FOCUS_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, []);

  async function attach(source: () => Promise<Blob | null>) {
    if (busy.current) return;
    busy.current = true;
    setPreparing(true);
    setImageError(false);
    try {
      const image = await source();
      if (image === null) throw new Error("no image");
      supportService.updateDraft({ image: await prepareSupportImage(image) });
    } catch {
      setImageError(true);
    } finally {
      busy.current = false;
      setPreparing(false);
    }
  }

  async function chooseFile() {
    let chosen: Awaited<ReturnType<typeof openImageFile>>;
    try {
      chosen = await openImageFile(IMAGE_FILTERS, IMAGE_FILE_LIMIT);
    } catch {
      setImageError(true);
      return;
    }
    if (chosen) void attach(async () => new Blob([chosen.bytes]));
  }

  // An image file pasted anywhere in the window is attached; pasted text is left alone.
  useEffect(() => {
    const onPaste = (event: ClipboardEvent) => {
      const file = imageFileOf(event.clipboardData?.files);
      if (!file) return;
      event.preventDefault();
      void attach(async () => file);
    };
    document.addEventListener("paste", onPaste);
    return () => document.removeEventListener("paste", onPaste);
  });

  const send = () => {
    if (sendable) void supportService.submit();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      send();
    }
  };

  return (
    <div
      className={cx("support-pane support-compose", dropTarget && "drop-target")}
      onKeyDown={onKeyDown}
      onDragOver={(event) => {
        if (!hasImageFile(event)) return;
        event.preventDefault();
        setDropTarget(true);
      }}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDropTarget(false);
      }}
      onDrop={(event) => {
        setDropTarget(false);
        const file = imageFileOf(event.dataTransfer.files);
        if (!file) return;
        event.preventDefault();
        void attach(async () => file);
      }}
    >
      <SegmentedControl<SupportCategory>
        className="support-category"
        style={{ width: 300 }}
        fill
        value={draft.category}
        options={SUPPORT_CATEGORIES}
        label={(category) => t(`support.${category}`)}
        onChange={(category) => supportService.updateDraft({ category })}
      />
      <div className="support-field">
        <div className="support-field-head">
          <span>{t("support.message")}</span>
          <span className="support-counter">
            {codePointLength(draft.message)}/{MESSAGE_LIMIT}
          </span>
        </div>
        <TextArea
          ref={message}
          className="support-message"
          value={draft.message}
          maxLength={MESSAGE_LIMIT}
          placeholder={t("support.placeholder")}
          aria-label={t("support.message")}
          onChange={(event) => supportService.updateDraft({ message: event.target.value })}
        />
      </div>
      <div className="support-attachment">
        {draft.image ? (
          <div className="support-image">
            <img src={`data:image/jpeg;base64,${draft.image}`} alt={t("support.image")} />
            <div className="support-image-facts">
              <strong>{t("support.image")}</strong>
              <span>{imageSizeText(draft.image, language)}</span>
            </div>
            <Button size="compact" icon="trash" onClick={() => supportService.updateDraft({ image: null })} disabled={preparing}>
              {t("support.removeImage")}
            </Button>
          </div>
        ) : (
          <div className="support-image-actions">
            <Button size="compact" icon="imageAdd" onClick={() => void chooseFile()} disabled={preparing}>
              {t("support.attach")}
            </Button>
            <Button size="compact" variant="ghost" icon="paste" onClick={() => void attach(readClipboardImage)} disabled={preparing}>
              {t("support.paste")}
            </Button>
            {preparing ? <Spinner size={16} /> : null}
            <span className="support-hint">{t("support.drop")}</span>
          </div>
        )}
        {imageError ? (
          <p className="support-image-error" role="alert">
            {t("support.imageError")}
          </p>
        ) : null}
      </div>
      <label className="support-check">
        <input
          type="checkbox"
          checked={draft.diagnostics}
          onChange={(event) => supportService.updateDraft({ diagnostics: event.target.checked })}
        />
        <span>{t("support.diagnostics")}</span>
      </label>
      <div className="support-notes">
        <p>{t(draft.image ? "support.screenshotPrivacy" : "support.privacy")}</p>
        {online ? null : (
          <p className="support-offline">
            <Icon name="wifiOff" size={14} />
            <span>{t("support.offline")}</span>
          </p>
        )}
      </div>
      <div className="support-send">
        <Button variant="accent" size="large" icon={online ? "send" : "save"} tip="Ctrl+Enter" disabled={!sendable} onClick={send}>
          {t(online ? "support.send" : "support.queue")}
        </Button>
      </div>
    </div>
  );
}
