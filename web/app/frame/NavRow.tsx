// One row of the sidebar's navigation. In the compact sidebar only the icon is drawn and the
// label becomes the tooltip.
import type { ReactNode } from "react";
import { Icon } from "../../shared/kit/Icon";
import { type KitIconName } from "../../shared/kit/icons";

export interface NavRowProps {
  icon: KitIconName;
  label: string;
  subtitle?: string | null;
  selected?: boolean;
  compact: boolean;
  onClick(): void;
  // Drawn after the texts (the support row's new-reply dot).
  badge?: ReactNode;
}

export function NavRow({ icon, label, subtitle, selected = false, compact, onClick, badge }: NavRowProps) {
  const showsSubtitle = !compact && subtitle;
  const classes = ["nav-row", selected && "selected", showsSubtitle && "tall"].filter(Boolean).join(" ");
  return (
    <button
      type="button"
      className={classes}
      aria-current={selected ? "page" : undefined}
      aria-label={compact ? label : undefined}
      data-tip={compact ? label : undefined}
      onClick={onClick}
    >
      <Icon name={icon} size={20} />
      {compact ? null : (
        <span className="nav-text">
          <span className="nav-label">{label}</span>
          {showsSubtitle ? <span className="nav-subtitle">{subtitle}</span> : null}
        </span>
      )}
      {badge}
    </button>
  );
}
