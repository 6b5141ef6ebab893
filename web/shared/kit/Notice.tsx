import type { HTMLAttributes, ReactNode } from "react";
import { cx } from "./classNames";
import { Icon } from "./Icon";
import type { KitIconName } from "./icons";

export type NoticeTone = "success" | "warning" | "danger" | "info";

export interface NoticeProps extends HTMLAttributes<HTMLDivElement> {
  tone: NoticeTone;
  /** Icon at 16 pixels. */
  icon?: KitIconName;
  children?: ReactNode;
}

/** A message on its tone's muted fill; a danger notice is announced as an alert. */
export function Notice({ tone, icon, className, children, ...rest }: NoticeProps) {
  return (
    <div role={tone === "danger" ? "alert" : "status"} {...rest} className={cx("h-notice", tone, className)}>
      {icon ? <Icon name={icon} size={16} /> : null}
      <div className="text">{children}</div>
    </div>
  );
}
