import type { SVGAttributes } from "react";
import { cx } from "./classNames";

export interface SpinnerProps extends SVGAttributes<SVGSVGElement> {
  /** Width and height in pixels. */
  size?: number;
}

/** An arc turning on a circle of radius 20 in a 50 x 50 box. */
export function Spinner({ size = 18, className, ...rest }: SpinnerProps) {
  // The stroke is 2.4 pixels on screen whatever the size.
  const stroke = (2.4 * 50) / Math.max(size, 1);
  return (
    <svg
      aria-hidden
      {...rest}
      className={cx("h-spinner", className)}
      width={size}
      height={size}
      viewBox="0 0 50 50"
    >
      <circle cx="25" cy="25" r="20" strokeWidth={stroke} />
    </svg>
  );
}
