import { useRef, type HTMLAttributes, type KeyboardEvent } from "react";
import { cx } from "./classNames";
import { Icon } from "./Icon";
import type { KitIconName } from "./icons";

export interface SegmentedControlProps<T extends string | number>
  extends Omit<HTMLAttributes<HTMLDivElement>, "onChange"> {
  value: T;
  options: readonly T[];
  onChange: (value: T) => void;
  /** The text of an option. */
  label: (option: T) => string;
  /** The icon of an option, drawn at 14 pixels. */
  icon?: (option: T) => KitIconName | undefined;
  /** Stretch over the full width with equal options. */
  fill?: boolean;
  disabled?: boolean;
}

/** A radio group: only the chosen option is in the tab order; the arrows move the choice. */
export function SegmentedControl<T extends string | number>({
  value,
  options,
  onChange,
  label,
  icon,
  fill = false,
  disabled = false,
  className,
  onKeyDown: onKeyDownProp,
  ...rest
}: SegmentedControlProps<T>) {
  const buttons = useRef<Array<HTMLButtonElement | null>>([]);
  const selected = options.indexOf(value);
  const tabStop = selected >= 0 ? selected : 0;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    onKeyDownProp?.(event);
    if (event.defaultPrevented) return;
    if (disabled) return;
    const step = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const target = (selected >= 0 ? selected : 0) + step;
    // No wrap: the ends stay where they are.
    if (target < 0 || target >= options.length) return;
    onChange(options[target]);
    buttons.current[target]?.focus();
  };

  return (
    <div
      role="radiogroup"
      aria-disabled={disabled || undefined}
      {...rest}
      className={cx("h-segmented", fill && "fill", disabled && "disabled", className)}
      onKeyDown={onKeyDown}
    >
      {options.map((option, index) => {
        const iconName = icon?.(option);
        const checked = index === selected;
        return (
          <button
            key={String(option)}
            ref={(element) => {
              buttons.current[index] = element;
            }}
            type="button"
            role="radio"
            aria-checked={checked}
            tabIndex={index === tabStop ? 0 : -1}
            disabled={disabled}
            className="h-segment"
            onClick={() => {
              if (!checked) onChange(option);
            }}
          >
            {iconName ? <Icon name={iconName} size={14} /> : null}
            <span>{label(option)}</span>
          </button>
        );
      })}
    </div>
  );
}
