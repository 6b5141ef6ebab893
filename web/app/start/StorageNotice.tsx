// Tells the person that this session runs without its stored data, or stopped writing it,
// and that nothing they change will be kept, instead of letting the changes vanish at the
// next start unnoticed.
import { useState, useSyncExternalStore } from "react";
import { Dismiss16Regular } from "@fluentui/react-icons/headless/svg/dismiss";
import { Warning20Filled } from "@fluentui/react-icons/headless/svg/warning";
import { noticeLanguage, storageNoticeTexts } from "./storageNoticeTexts";
import "./storage-notice.css";

function subscribeToLanguage(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["lang"] });
  return () => observer.disconnect();
}

function documentLanguage(): string {
  return document.documentElement.lang;
}

// What the notice follows: the document client, which can go read-only after the page is drawn
// (its late read of the sources' own files failing).
export interface StorageState {
  readonly readOnly: boolean;
  subscribeReadOnly(listener: () => void): () => void;
}

export function StorageNotice({ storage }: { storage: StorageState }) {
  const [dismissed, setDismissed] = useState(false);
  const readOnly = useSyncExternalStore(storage.subscribeReadOnly, () => storage.readOnly);
  const language = noticeLanguage(useSyncExternalStore(subscribeToLanguage, documentLanguage));
  if (!readOnly || dismissed) return null;
  const texts = storageNoticeTexts[language];
  return (
    <div className="storage-notice" role="alert" lang={language}>
      <Warning20Filled className="storage-notice-icon" aria-hidden="true" />
      <div className="storage-notice-body">
        <strong className="storage-notice-title">{texts.title}</strong>
        <span className="storage-notice-message">{texts.message}</span>
      </div>
      <button
        type="button"
        className="storage-notice-close"
        aria-label={texts.dismiss}
        title={texts.dismiss}
        onClick={() => setDismissed(true)}
      >
        <Dismiss16Regular aria-hidden="true" />
      </button>
    </div>
  );
}
