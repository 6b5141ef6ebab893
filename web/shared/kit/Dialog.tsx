import { useId, useLayoutEffect, useRef, type HTMLAttributes, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { IconButton } from "./Button";
import { cx } from "./classNames";
import { nextTrapTarget, trapTargets } from "./focusTrap";
import { Icon } from "./Icon";
import type { KitIconName } from "./icons";
import { kitText } from "./kitTexts";
import { isMenuOpen } from "./overlayStore";

/** Delay before the first focus, so content that mounts with the dialog is there. */
export const DIALOG_FOCUS_DELAY_MS = 30;

// Open dialogs, newest last: only the top one answers Escape and Tab.
const openDialogs: symbol[] = [];

function isTopDialog(token: symbol): boolean {
  return openDialogs[openDialogs.length - 1] === token;
}

export interface DialogProps extends Omit<HTMLAttributes<HTMLDivElement>, "title"> {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  subtitle?: ReactNode;
  icon?: KitIconName;
  /** Content of the bar at the bottom. */
  footer?: ReactNode;
  width?: number;
  height?: number | string;
  /** Escape and the backdrop close it, and the close button unless `closable` says otherwise. */
  dismissible?: boolean;
  /** A press on the backdrop leaves it open (Escape and the close button still close it), for
   * a dialog holding work that a stray click beside it would throw away. */
  keepOnBackdrop?: boolean;
  /** The head's close button: shown, left out, or shown disabled; by default shown while dismissible. */
  closable?: boolean | "disabled";
  closeLabel?: string;
  /** No head, and a body without inner spacing. */
  bare?: boolean;
  children?: ReactNode;
}

export function Dialog({ open, ...rest }: DialogProps) {
  if (!open) return null;
  return <OpenDialog {...rest} />;
}

function focusFirst(dialog: HTMLElement): void {
  const target =
    dialog.querySelector<HTMLElement>("[data-autofocus]") ??
    dialog.querySelector<HTMLElement>("input:not(:disabled), textarea:not(:disabled)") ??
    dialog;
  target.focus({ preventScroll: true });
}

function OpenDialog({
  onClose,
  title,
  subtitle,
  icon,
  footer,
  width = 540,
  height,
  dismissible = true,
  keepOnBackdrop = false,
  closable = dismissible,
  closeLabel,
  bare = false,
  className,
  style,
  children,
  ...rest
}: Omit<DialogProps, "open">) {
  const ref = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const close = useRef(onClose);
  close.current = onClose;
  const canDismiss = useRef(dismissible);
  canDismiss.current = dismissible;

  // Remember who had the focus before, and give it back on closing.
  useLayoutEffect(() => {
    const previous = document.activeElement;
    const token = Symbol("dialog");
    openDialogs.push(token);

    const timer = window.setTimeout(() => {
      if (ref.current) focusFirst(ref.current);
    }, DIALOG_FOCUS_DELAY_MS);

    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTopDialog(token) || event.isComposing) return;
      const dialog = ref.current;
      if (!dialog) return;
      if (event.key === "Escape") {
        if (!canDismiss.current || event.defaultPrevented || isMenuOpen()) return;
        event.preventDefault();
        close.current();
      } else if (event.key === "Tab") {
        event.preventDefault();
        const active = document.activeElement;
        const current = active && dialog.contains(active) ? active : null;
        const next = nextTrapTarget(trapTargets(dialog), current, event.shiftKey);
        (next ?? dialog).focus({ preventScroll: true });
      }
    };
    document.addEventListener("keydown", onKeyDown);

    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("keydown", onKeyDown);
      const index = openDialogs.indexOf(token);
      if (index >= 0) openDialogs.splice(index, 1);
      if (previous instanceof HTMLElement && previous.isConnected) previous.focus({ preventScroll: true });
    };
  }, []);

  const closeText = closeLabel ?? kitText("close");

  return createPortal(
    <div
      className="h-smoke"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && dismissible && !keepOnBackdrop) onClose();
      }}
    >
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-labelledby={!bare && title ? titleId : undefined}
        tabIndex={-1}
        {...rest}
        className={cx("h-dialog", bare && "bare", className)}
        style={{ width, height, ...style }}
      >
        {bare ? null : (
          <div className="head">
            {icon ? (
              <div className="glyph">
                <Icon name={icon} size={20} />
              </div>
            ) : null}
            <div className="titles">
              {title ? <h2 id={titleId}>{title}</h2> : null}
              {subtitle ? <p className="subtitle">{subtitle}</p> : null}
            </div>
            {closable ? (
              <IconButton icon="close" small label={closeText} onClick={onClose} disabled={closable === "disabled"} />
            ) : null}
          </div>
        )}
        <div className="body">{children}</div>
        {footer ? <div className="footer">{footer}</div> : null}
      </div>
    </div>,
    document.body,
  );
}
