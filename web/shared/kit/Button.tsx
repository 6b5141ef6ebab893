import type { ButtonHTMLAttributes, ReactNode, Ref } from "react";
import { cx } from "./classNames";
import { Icon } from "./Icon";
import type { KitIconName } from "./icons";
import { Spinner } from "./Spinner";

export type ButtonVariant = "default" | "prominent" | "accent" | "danger" | "ghost" | "link";
export type ButtonSize = "regular" | "compact" | "large";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Icon before the text; replaced by a spinner while `loading`. */
  icon?: KitIconName;
  iconRight?: KitIconName;
  loading?: boolean;
  /** Full width. */
  block?: boolean;
  /** Tooltip text. */
  tip?: string;
  /** The tooltip shows while the button is disabled too, where it tells why: the engine sends a
   * disabled button no pointer events, so a holder around the button takes the pointer then. */
  tipWhenDisabled?: boolean;
  children?: ReactNode;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({
  variant = "default",
  size = "regular",
  icon,
  iconRight,
  loading = false,
  block = false,
  tip,
  tipWhenDisabled = false,
  type = "button",
  className,
  children,
  ...rest
}: ButtonProps) {
  const iconSize = size === "compact" ? 14 : 16;
  const button = (
    <button
      data-tip={tip}
      aria-busy={loading || undefined}
      {...rest}
      type={type}
      className={cx(
        "h-btn",
        variant !== "default" && variant,
        size !== "regular" && size,
        block && "block",
        loading && "loading",
        className,
      )}
    >
      {loading ? <Spinner size={iconSize} /> : icon ? <Icon name={icon} size={iconSize} /> : null}
      {children}
      {iconRight ? <Icon name={iconRight} size={14} /> : null}
    </button>
  );
  if (!tipWhenDisabled) return button;
  // The holder is there whether or not the button is disabled, so that the button is not
  // made anew (and its focus lost) when it turns on or off.
  return (
    <span className="h-tip-holder" data-tip={rest.disabled ? tip : undefined}>
      {button}
    </span>
  );
}

export interface IconButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  icon: KitIconName;
  /** Accessible name and tooltip. */
  label: string;
  size?: number;
  small?: boolean;
  /** Control fill and border instead of transparent. */
  quiet?: boolean;
  ink?: "accent" | "muted";
  ref?: Ref<HTMLButtonElement>;
}

export function IconButton({
  icon,
  label,
  size = 16,
  small = false,
  quiet = false,
  ink,
  type = "button",
  className,
  ...rest
}: IconButtonProps) {
  return (
    <button
      aria-label={label}
      data-tip={label}
      {...rest}
      type={type}
      className={cx("h-icon-btn", small && "small", quiet && "quiet", ink && `${ink}-ink`, className)}
    >
      <Icon name={icon} size={size} />
    </button>
  );
}
