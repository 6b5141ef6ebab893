// The guard's line on the focus page: its title, while on whether it is snoozed or how many
// reminders it gave, and a button that opens its settings in a popover.
import { useRef, useState } from "react";
import { IconButton } from "../shared/kit/Button";
import { Icon } from "../shared/kit/Icon";
import { Popover } from "../shared/kit/Popover";
import { useTranslate } from "../shared/settings/settingsStore";
import { GuardSettingsPanel } from "./GuardSettingsPanel";
import { GuardStore, type GuardStoreApi } from "./guardStore";

export function GuardStrip({ guard = GuardStore }: { guard?: GuardStoreApi }) {
  const t = useTranslate();
  const enabled = guard((state) => state.preferences.enabled);
  const snoozed = guard((state) => state.snoozed);
  const reminderCount = guard((state) => state.reminderCount);
  const button = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);

  return (
    <div className="guard-strip">
      <Icon name="hand" size={16} className="muted" />
      <div className="guard-strip-text">
        <span>{t("guard.title")}</span>
        {enabled ? <span className="guard-note">{snoozed ? t("guard.snoozed") : t("guard.reminders", reminderCount)}</span> : null}
      </div>
      <IconButton ref={button} icon="sliders" small label={t("guard.setup")} onClick={() => setOpen(!open)} />
      <Popover anchor={button.current} open={open} onClose={() => setOpen(false)} style={{ width: 380 }}>
        <div style={{ padding: 20 }}>
          <GuardSettingsPanel guard={guard} />
        </div>
      </Popover>
    </div>
  );
}
