import type { CSSProperties, InputHTMLAttributes, ReactNode, Ref, TextareaHTMLAttributes } from "react";
import { IconButton } from "./Button";
import { cx } from "./classNames";
import { Icon } from "./Icon";
import type { KitIconName } from "./icons";
import { kitText } from "./kitTexts";

export interface TextFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  /** Leading icon, 15 pixels, muted. */
  icon?: KitIconName;
  /** Shows a clear button while the value is not empty. */
  onClear?: () => void;
  clearLabel?: string;
  /** Element after the input (a unit, a button). */
  trailing?: ReactNode;
  /** Style of the field's frame (the input gets `style`). */
  fieldStyle?: CSSProperties;
  large?: boolean;
  mono?: boolean;
  invalid?: boolean;
  ref?: Ref<HTMLInputElement>;
}

/** A text input in the field frame; other attributes go to the input. */
export function TextField({
  icon,
  onClear,
  clearLabel,
  trailing,
  fieldStyle,
  large = false,
  mono = false,
  invalid = false,
  className,
  type = "text",
  ...rest
}: TextFieldProps) {
  const hasValue = rest.value !== undefined && rest.value !== null && String(rest.value) !== "";
  return (
    <div
      className={cx("h-field", large && "large", mono && "mono", invalid && "invalid", rest.disabled && "disabled", className)}
      style={fieldStyle}
    >
      {icon ? <Icon name={icon} size={15} /> : null}
      <input
        spellCheck={false}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        aria-invalid={invalid || undefined}
        {...rest}
        type={type}
      />
      {onClear && hasValue ? (
        <IconButton
          icon="close"
          small
          size={14}
          className="clear"
          label={clearLabel ?? kitText("clear")}
          disabled={rest.disabled}
          onClick={onClear}
        />
      ) : null}
      {trailing}
    </div>
  );
}

export interface TextAreaProps extends TextareaHTMLAttributes<HTMLTextAreaElement> {
  fieldStyle?: CSSProperties;
  invalid?: boolean;
  ref?: Ref<HTMLTextAreaElement>;
}

export function TextArea({ fieldStyle, invalid = false, className, ...rest }: TextAreaProps) {
  return (
    <div className={cx("h-field area", invalid && "invalid", rest.disabled && "disabled", className)} style={fieldStyle}>
      <textarea spellCheck={false} aria-invalid={invalid || undefined} {...rest} />
    </div>
  );
}
