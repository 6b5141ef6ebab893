import type { ButtonHTMLAttributes, Ref } from "react";
import { cx } from "./classNames";

export interface ToggleProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onChange"> {
  checked: boolean;
  onChange: (checked: boolean) => void;
  /** Accessible name; also shown beside the switch when `showLabel`. */
  label: string;
  showLabel?: boolean;
  small?: boolean;
  disabled?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

export function Toggle({
  checked,
  onChange,
  label,
  showLabel = false,
  small = false,
  disabled = false,
  className,
  ...rest
}: ToggleProps) {
  return (
    <button
      aria-label={showLabel ? undefined : label}
      {...rest}
      type="button"
      role="switch"
      aria-checked={checked}
      disabled={disabled}
      className={cx("h-toggle", small && "small", className)}
      onClick={() => onChange(!checked)}
    >
      <span className="track" aria-hidden>
        <span className="knob" />
      </span>
      {showLabel ? <span className="text">{label}</span> : null}
    </button>
  );
}
