import { useEffect, type CSSProperties, type SVGAttributes } from "react";
import { cx } from "./classNames";
import type { KitIconName } from "./icons";
import { IconSetStore, loadAllIcons } from "./iconSet";

/** Icons that point along the reading direction and turn round in right-to-left layouts. */
const MIRRORED_ICONS: ReadonlySet<KitIconName> = new Set<KitIconName>(["sync", "undo", "send"]);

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
  // One subscription per icon, as a list draws many: the glyph, null for a name the whole
  // table lacks, undefined while the table is still loading.
  const Glyph = IconSetStore((state) => state.glyphs[name] ?? (state.complete ? null : undefined));
  const pending = Glyph === undefined;
  useEffect(() => {
    // A failed load leaves the square empty; the next icon that misses asks again.
    if (pending) loadAllIcons().catch(() => undefined);
  }, [pending]);
  if (pending) {
    // Holds the icon's place so that nothing moves when it arrives.
    return (
      <svg
        {...rest}
        className={cx("h-icon", "pending", className)}
        style={{ width: size, height: size, ...style }}
        data-icon={name}
        aria-label={label}
        aria-hidden={label ? undefined : true}
        role={label ? "img" : undefined}
        focusable="false"
      />
    );
  }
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
