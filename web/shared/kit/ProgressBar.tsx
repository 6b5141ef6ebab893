import type { HTMLAttributes } from "react";
import { cx } from "./classNames";

export interface ProgressBarProps extends HTMLAttributes<HTMLDivElement> {
  /** Between 0 and 1; null for an indeterminate bar. */
  value: number | null;
  /** Colour of the fill, e.g. "success". */
  tone?: "success" | "danger";
}

export function progressPercent(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.round(Math.min(1, Math.max(0, value)) * 100);
}

export function ProgressBar({ value, tone, className, ...rest }: ProgressBarProps) {
  const indeterminate = value === null;
  const percent = indeterminate ? 0 : progressPercent(value);
  return (
    <div
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={indeterminate ? undefined : percent}
      {...rest}
      className={cx("h-progress", tone, indeterminate && "indeterminate", className)}
    >
      <div className="fill" style={indeterminate ? undefined : { width: `${percent}%` }} />
    </div>
  );
}
