// The building blocks of the settings page, shared with the device pane: a titled section, a
// row with a coloured icon tile, a title, an optional subtitle and a control on the right, a
// taller row whose control is a switch, and a clickable row with a chevron.
import type { ReactNode } from "react";
import { cx } from "../kit/classNames";
import { Icon } from "../kit/Icon";
import type { KitIconName } from "../kit/icons";
import { Toggle } from "../kit/Toggle";

const TILE_COLOURS: Partial<Record<KitIconName, string>> = {
  person: "#0a84ff",
  target: "#0a84ff",
  globe: "#30b0c7",
  refresh: "#30b0c7",
  display: "#30b0c7",
  power: "#ff9500",
  bell: "#ff375f",
  speaker: "#ff375f",
  note: "#5e5ce6",
  keyboard: "#5e5ce6",
  tray: "#64d2ff",
  appearance: "#8e8e93",
  sparkle: "#bf5af2",
};

export function tileColour(icon: KitIconName): string {
  return TILE_COLOURS[icon] ?? "#8e8e93";
}

// The rows of a section sit in one card; a bare section lays out its own content.
export function SettingsSection({ title, children, bare = false }: { title: ReactNode; children?: ReactNode; bare?: boolean }) {
  return (
    <section className="set-section">
      <h3>{title}</h3>
      {bare ? children : <div className="set-card">{children}</div>}
    </section>
  );
}

interface RowText {
  icon?: KitIconName;
  title: ReactNode;
  subtitle?: ReactNode;
}

function RowLabel({ icon, title, subtitle }: RowText) {
  return (
    <>
      {icon ? (
        <span className="set-icon" style={{ background: tileColour(icon) }}>
          <Icon name={icon} size={14} />
        </span>
      ) : null}
      <span className="set-text">
        <span className="set-title">{title}</span>
        {subtitle ? <span className="set-subtitle">{subtitle}</span> : null}
      </span>
    </>
  );
}

export function SettingsRow({ control, children, ...text }: RowText & { control?: ReactNode; children?: ReactNode }) {
  return (
    <div className="set-row">
      <RowLabel {...text} />
      {control ? <span className="set-control">{control}</span> : null}
      {children}
    </div>
  );
}

export function ToggleRow({
  checked,
  onChange,
  disabled = false,
  title,
  ...text
}: RowText & { title: string; checked: boolean; onChange(checked: boolean): void; disabled?: boolean }) {
  return (
    <div className={cx("set-row tall", disabled && "disabled")}>
      <RowLabel title={title} {...text} />
      <span className="set-control">
        <Toggle checked={checked} label={title} disabled={disabled} onChange={onChange} />
      </span>
    </div>
  );
}

export function ChevronRow({
  onClick,
  disabled = false,
  danger = false,
  ...text
}: RowText & { onClick(): void; disabled?: boolean; danger?: boolean }) {
  return (
    <button type="button" className={cx("set-row link", danger && "danger")} disabled={disabled} onClick={onClick}>
      <RowLabel {...text} />
      <Icon name="chevronRight" size={14} className="set-chevron" />
    </button>
  );
}
