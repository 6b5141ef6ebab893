// The frame of every page of the main window: a title header with optional actions above a
// scrolling (or fixed) body.
import type { ReactNode } from "react";

export interface PageShellProps {
  title: ReactNode;
  subtitle?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
  // False for pages that manage their own scrolling areas.
  scrolls?: boolean;
}

export function PageShell({ title, subtitle, actions, children, scrolls = true }: PageShellProps) {
  return (
    <div className="h-page">
      <header className="h-page-header">
        <div style={{ minWidth: 0 }}>
          <h1>{title}</h1>
          {/* A no-break space keeps the header's height when there is no subtitle. */}
          <p>{subtitle === undefined || subtitle === null || subtitle === "" ? "\u00a0" : subtitle}</p>
        </div>
        {actions ? <div className="h-page-actions">{actions}</div> : null}
      </header>
      {scrolls ? (
        <div className="h-page-scroll">
          <div className="h-page-body">{children}</div>
        </div>
      ) : (
        <div className="h-page-fixed">{children}</div>
      )}
    </div>
  );
}
