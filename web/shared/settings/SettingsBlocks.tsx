// The building blocks of the settings page, shared with the device pane: a titled section, a
// row with a coloured icon tile, a title, an optional subtitle and a control on the right, a
// taller row whose control is a switch, a clickable row with a chevron, and the rows of a
// fact (label and value), one of them with a copy button.
import { useEffect, useState, type ReactNode } from "react";
import { IconButton } from "../kit/Button";
import { cx } from "../kit/classNames";
import { Icon } from "../kit/Icon";
import type { KitIconName } from "../kit/icons";
import { Spinner } from "../kit/Spinner";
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
  pulse: "#34c759",
  cable: "#0a84ff",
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

// `busy`: the row's action runs; a spinner stands in for the chevron.
export function ChevronRow({
  onClick,
  disabled = false,
  danger = false,
  busy = false,
  ...text
}: RowText & { onClick(): void; disabled?: boolean; danger?: boolean; busy?: boolean }) {
  return (
    <button
      type="button"
      className={cx("set-row link", danger && "danger")}
      disabled={disabled}
      aria-busy={busy || undefined}
      onClick={onClick}
    >
      <RowLabel {...text} />
      {busy ? <Spinner size={14} className="set-chevron" /> : <Icon name="chevronRight" size={14} className="set-chevron" />}
    </button>
  );
}

interface DetailText {
  title: ReactNode;
  value: string;
  // Serial numbers, paths and versions read better in a fixed-width face.
  mono?: boolean;
}

// The value is selectable, and its whole text is in the tooltip when the row cuts it.
export function DetailRow({ title, value, mono = false, children }: DetailText & { children?: ReactNode }) {
  return (
    <div className="set-row set-detail">
      <span className="set-title">{title}</span>
      <span className={cx("set-value", mono && "mono")} data-tip={value}>
        {value}
      </span>
      {children}
    </div>
  );
}

const COPIED_MS = 1500;

// `copy` puts the text on the clipboard; the button shows a check mark once it did.
export function CopyDetailRow({
  copyLabel,
  copy,
  ...detail
}: DetailText & { copyLabel: string; copy(text: string): Promise<void> }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const onCopy = () =>
    void copy(detail.value).then(
      () => setCopied(true),
      () => undefined,
    );
  return (
    <DetailRow {...detail}>
      <IconButton small icon={copied ? "checkmark" : "copy"} label={copyLabel} onClick={onCopy} />
    </DetailRow>
  );
}
