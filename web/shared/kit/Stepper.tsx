import type { HTMLAttributes, KeyboardEvent } from "react";
import { cx } from "./classNames";

export interface StepperProps extends Omit<HTMLAttributes<HTMLDivElement>, "onChange"> {
  value: number;
  min: number;
  max: number;
  onChange: (value: number) => void;
  /** Accessible name. */
  label: string;
  disabled?: boolean;
  /** Text shown for the value. */
  format?: (value: number) => string;
}

export function clampStep(value: number, step: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value + step));
}

const STEP_KEYS: Record<string, number> = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };

function StepGlyph({ plus }: { plus: boolean }) {
  return (
    <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round">
      <path d="M1.5 5h7" />
      {plus ? <path d="M5 1.5v7" /> : null}
    </svg>
  );
}

/** A spin button with "−" and "+" buttons that stop at the bounds. */
export function Stepper({ value, min, max, onChange, label, disabled = false, format, className, onKeyDown: onKeyDownProp, ...rest }: StepperProps) {
  const step = (by: number) => {
    const next = clampStep(value, by, min, max);
    if (next !== value) onChange(next);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    onKeyDownProp?.(event);
    if (event.defaultPrevented) return;
    const by = STEP_KEYS[event.key];
    if (by === undefined || disabled) return;
    event.preventDefault();
    step(by);
  };
  const text = format ? format(value) : String(value);
  return (
    <div
      role="spinbutton"
      tabIndex={disabled ? -1 : 0}
      aria-label={label}
      aria-valuenow={value}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuetext={format ? text : undefined}
      aria-disabled={disabled || undefined}
      {...rest}
      className={cx("h-stepper", disabled && "disabled", className)}
      onKeyDown={onKeyDown}
    >
      <button type="button" tabIndex={-1} aria-label="−" disabled={disabled || value <= min} onClick={() => step(-1)}>
        <StepGlyph plus={false} />
      </button>
      <span className="value">{text}</span>
      <button type="button" tabIndex={-1} aria-label="+" disabled={disabled || value >= max} onClick={() => step(1)}>
        <StepGlyph plus />
      </button>
    </div>
  );
}
