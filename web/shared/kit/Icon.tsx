import type { CSSProperties, SVGAttributes } from "react";
import { cx } from "./classNames";
import { KIT_ICONS, MIRRORED_ICONS, type KitIconName } from "./icons";

export interface IconProps extends Omit<SVGAttributes<SVGSVGElement>, "name"> {
  name: KitIconName;
  /** Width and height in pixels. */
  size?: number;
  className?: string;
  style?: CSSProperties;
  /** Accessible name; without it the icon is hidden from assistive technology. */
  label?: string;
}

export function Icon({ name, size = 16, className, style, label, ...rest }: IconProps) {
  const Glyph = KIT_ICONS[name];
  // A name from stored data that is not in the set draws nothing rather than failing the page.
  if (!Glyph) return null;
  return (
    <Glyph
      {...rest}
      className={cx("h-icon", MIRRORED_ICONS.has(name) && "rtl-mirror", className)}
      style={{ width: size, height: size, ...style }}
      aria-label={label}
      aria-hidden={label ? undefined : true}
      role={label ? "img" : undefined}
      focusable="false"
    />
  );
}
