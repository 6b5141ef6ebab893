import type { HTMLAttributes, ReactNode } from "react";
import { Button } from "./Button";
import { cx } from "./classNames";
import { Icon } from "./Icon";
import type { KitIconName } from "./icons";

export interface EmptyStateProps extends Omit<HTMLAttributes<HTMLDivElement>, "title"> {
  icon?: KitIconName;
  title: ReactNode;
  detail?: ReactNode;
  /** Shown as a link button labelled `actionLabel`. */
  action?: () => void;
  actionLabel?: string;
}

export function EmptyState({ icon, title, detail, action, actionLabel, className, ...rest }: EmptyStateProps) {
  return (
    <div {...rest} className={cx("h-empty", className)}>
      {icon ? (
        <div className="glyph">
          <Icon name={icon} size={24} />
        </div>
      ) : null}
      <div className="title">{title}</div>
      {detail ? <div className="detail">{detail}</div> : null}
      {action && actionLabel ? (
        <Button variant="link" onClick={action}>
          {actionLabel}
        </Button>
      ) : null}
    </div>
  );
}
