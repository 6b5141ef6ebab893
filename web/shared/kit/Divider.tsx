import type { HTMLAttributes } from "react";
import { cx } from "./classNames";

export interface DividerProps extends HTMLAttributes<HTMLDivElement> {
  /** Left margin in pixels. */
  inset?: number;
}

export function Divider({ inset, className, style, ...rest }: DividerProps) {
  return (
    <div
      role="separator"
      {...rest}
      className={cx("h-divider", className)}
      style={inset ? { marginLeft: inset, ...style } : style}
    />
  );
}
