// The list of the program's keyboard shortcuts, opened from the menu or with Ctrl+/.
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { Dialog } from "../../shared/kit/Dialog";
import { keyCap, shortcutRows } from "./shortcutList";
import { closeShortcuts, UiStore } from "./uiStore";

export function ShortcutsDialog() {
  const t = useTranslate();
  const open = UiStore((state) => state.shortcutsOpen);
  const quickNoteShortcut = SettingsStore((state) => state.quickNoteShortcut);
  return (
    <Dialog
      open={open}
      onClose={() => closeShortcuts()}
      title={t("shell.shortcuts")}
      width={460}
      closeLabel={t("common.close")}
    >
      <div className="shortcuts">
        {shortcutRows(quickNoteShortcut).map((row) => {
          const label = row.labels.map((key) => t(key)).join(" · ");
          return (
            // The system-wide shortcut's double label takes the whole width.
            <div className="shortcut-row" key={label} style={row.labels.length > 1 ? { gridColumn: "1 / -1" } : undefined}>
              <span>{label}</span>
              <span className="keys">
                {row.keys.map((key, index) => (
                  <span className="keycap" key={index} aria-label={key}>
                    {keyCap(key)}
                  </span>
                ))}
              </span>
            </div>
          );
        })}
      </div>
    </Dialog>
  );
}
