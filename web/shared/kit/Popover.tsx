import { useRef, type HTMLAttributes, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { cx } from "./classNames";
import { useDismiss } from "./dismiss";
import { useAnchoredPosition, type Align } from "./placement";

const POPOVER_GAP = 6;

export interface PopoverProps extends HTMLAttributes<HTMLDivElement> {
  anchor: Element | null;
  open: boolean;
  /** Asked for on a press outside, Escape or the window losing focus. */
  onClose: () => void;
  align?: Align;
  children?: ReactNode;
}

export function Popover({ anchor, open, ...rest }: PopoverProps) {
  if (!open || !anchor) return null;
  return <OpenPopover anchor={anchor} {...rest} />;
}

function OpenPopover({
  anchor,
  onClose,
  align = "end",
  className,
  style,
  children,
  ...rest
}: Omit<PopoverProps, "open" | "anchor"> & { anchor: Element }) {
  const ref = useRef<HTMLDivElement>(null);
  const position = useAnchoredPosition(ref, anchor, align, POPOVER_GAP);
  useDismiss({ open: true, ref, anchor, onClose, kind: "popover" });
  return createPortal(
    <div ref={ref} {...rest} className={cx("h-popover", className)} style={{ ...style, ...position }}>
      {children}
    </div>,
    document.body,
  );
}
