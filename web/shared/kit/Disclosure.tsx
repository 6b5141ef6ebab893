import { useId, useState, type CSSProperties, type HTMLAttributes, type ReactNode } from "react";
import { cx } from "./classNames";
import { Icon } from "./Icon";

export interface DisclosureProps extends Omit<HTMLAttributes<HTMLDivElement>, "title" | "onToggle"> {
  title: ReactNode;
  defaultOpen?: boolean;
  /** Controlled open state; `onToggle` receives the wanted state. */
  open?: boolean;
  onToggle?: (open: boolean) => void;
  titleStyle?: CSSProperties;
  children?: ReactNode;
}

/** A titled section whose content exists only while it is open. */
export function Disclosure({
  title,
  defaultOpen = false,
  open,
  onToggle,
  titleStyle,
  className,
  children,
  ...rest
}: DisclosureProps) {
  const [ownOpen, setOwnOpen] = useState(defaultOpen);
  const isOpen = open ?? ownOpen;
  const bodyId = useId();
  const toggle = () => {
    if (open === undefined) setOwnOpen(!isOpen);
    onToggle?.(!isOpen);
  };
  return (
    <div {...rest} className={cx("h-disclosure", isOpen && "open", className)}>
      <button type="button" className="head" aria-expanded={isOpen} aria-controls={bodyId} style={titleStyle} onClick={toggle}>
        <Icon name="chevronRight" size={14} className="chev" />
        <span>{title}</span>
      </button>
      {isOpen ? (
        <div className="body" id={bodyId}>
          {children}
        </div>
      ) : null}
    </div>
  );
}
