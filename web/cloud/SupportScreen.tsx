// The support dialog: a message to the support team with an optional screenshot, and the
// history of tickets with the team's replies. It shows the support store and edits it; the
// delivery is the store's.
import { useState } from "react";
import { Dialog } from "../shared/kit/Dialog";
import { Icon } from "../shared/kit/Icon";
import { Button } from "../shared/kit/Button";
import { SegmentedControl } from "../shared/kit/SegmentedControl";
import type { SupportScreenProps } from "../shared/feature/screens";
import { useTranslate } from "../shared/settings/settingsStore";
import { ComposePane } from "./ComposePane";
import { HistoryPane } from "./HistoryPane";
import { supportService } from "./supportService";
import { unreadCount } from "./supportState";
import "./support.css";

type Tab = "compose" | "history";

export default function SupportScreen({ onClose }: SupportScreenProps) {
  const t = useTranslate();
  const { store } = supportService;
  const showsHistory = store((state) => state.showsHistory);
  const errorKey = store((state) => state.errorKey);
  const storageBlocked = store((state) => state.storageBlocked);
  const unread = store(unreadCount);
  const [preparing, setPreparing] = useState(false);
  const dismissible = !storageBlocked && !preparing;

  const tabLabel = (tab: Tab) => (tab === "history" && unread > 0 ? `${t("support.history")} (${unread})` : t(`support.${tab}`));

  return (
    <Dialog
      open
      onClose={onClose}
      dismissible={dismissible}
      closable={preparing ? "disabled" : true}
      closeLabel={t("support.close")}
      icon="chats"
      title={t("support.title")}
      subtitle={t("support.subtitle")}
      width={620}
      height="min(680px, calc(100vh - 40px))"
      className="support-dialog"
    >
      <SegmentedControl<Tab>
        className="support-tabs"
        fill
        value={showsHistory ? "history" : "compose"}
        options={["compose", "history"]}
        label={tabLabel}
        onChange={(tab) => supportService.setShowsHistory(tab === "history")}
      />
      {errorKey ? (
        <div className="support-alert" role="alert">
          <Icon name="errorCircle" size={16} />
          <span>{t(`support.${errorKey}`)}</span>
          {storageBlocked ? (
            <Button size="compact" onClick={() => void supportService.reload()}>
              {t("support.retry")}
            </Button>
          ) : null}
        </div>
      ) : null}
      {showsHistory ? <HistoryPane /> : <ComposePane preparing={preparing} setPreparing={setPreparing} />}
    </Dialog>
  );
}
