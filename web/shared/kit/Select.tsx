import { useRef, type ButtonHTMLAttributes, type KeyboardEvent } from "react";
import { cx } from "./classNames";
import { Icon } from "./Icon";
import { OverlayStore, toggleMenu } from "./overlayStore";

export interface SelectOption<T> {
  value: T;
  label: string;
}

export interface SelectProps<T> extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "value" | "onChange"> {
  value: T;
  options: readonly SelectOption<T>[];
  onChange: (value: T) => void;
  /** Accessible name. */
  label?: string;
  disabled?: boolean;
  width?: number | string;
  /** Without fill and border. */
  plain?: boolean;
}

const EMPTY_LABEL = "—";

/** A button that shows the chosen option and opens the shared menu of options. */
export function Select<T>({
  value,
  options,
  onChange,
  label,
  disabled = false,
  width,
  plain = false,
  className,
  style,
  onKeyDown: onKeyDownProp,
  ...rest
}: SelectProps<T>) {
  const ref = useRef<HTMLButtonElement>(null);
  const index = options.findIndex((option) => Object.is(option.value, value));
  const menuOpen = OverlayStore((state) => state.menu !== null && state.menu.anchor === ref.current);

  const open = () => {
    const button = ref.current;
    if (!button) return;
    toggleMenu(
      button,
      options.map((option) => ({
        label: option.label,
        checked: Object.is(option.value, value),
        onSelect: () => onChange(option.value),
      })),
      button.offsetWidth,
    );
  };

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    onKeyDownProp?.(event);
    if (event.defaultPrevented || disabled) return;
    const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    // Straight to the neighbouring option, without the menu and without wrapping.
    const target = index + step;
    if (target < 0 || target >= options.length) return;
    onChange(options[target].value);
  };

  return (
    <button
      ref={ref}
      type="button"
      aria-label={label}
      aria-haspopup="menu"
      aria-expanded={menuOpen}
      {...rest}
      disabled={disabled}
      className={cx("h-select", plain && "plain", className)}
      style={width !== undefined ? { width, ...style } : style}
      onClick={(event) => {
        rest.onClick?.(event);
        if (!event.defaultPrevented) open();
      }}
      onKeyDown={onKeyDown}
    >
      <span className="value">{index >= 0 ? options[index].label : EMPTY_LABEL}</span>
      <Icon name="chevronDown" size={14} className="chev" />
    </button>
  );
}
