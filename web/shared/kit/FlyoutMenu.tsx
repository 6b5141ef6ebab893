import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { cx } from "./classNames";
import { useDismiss } from "./dismiss";
import { Icon } from "./Icon";
import { closeMenu, isMenuAction, type MenuAction, type OpenMenu } from "./overlayStore";
import { isPoint, useAnchoredPosition } from "./placement";

const MENU_GAP = 4;
const DEFAULT_MIN_WIDTH = 200;
const SMALLEST_WIDTH = 180;

function isSelectable(item: OpenMenu["items"][number] | undefined): item is MenuAction {
  return item !== undefined && isMenuAction(item) && !item.disabled;
}

/**
 * The index of the next selectable item after `from` in direction `step`,
 * wrapping around; from no item, Down starts at the first and Up at the last.
 */
export function nextSelectable(items: OpenMenu["items"], from: number | null, step: 1 | -1): number | null {
  const count = items.length;
  if (count === 0) return null;
  let index = from === null ? (step === 1 ? -1 : count) : from;
  for (let tried = 0; tried < count; tried += 1) {
    index = (index + step + count) % count;
    if (isSelectable(items[index])) return index;
  }
  return null;
}

export interface FlyoutMenuProps {
  menu: OpenMenu;
}

/** The shared menu, rendered by OverlayHost while a menu is open. */
export function FlyoutMenu({ menu }: FlyoutMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [active, setActive] = useState<number | null>(null);
  const idPrefix = useId();
  const atPoint = isPoint(menu.anchor);
  const position = useAnchoredPosition(ref, menu.anchor, atPoint ? "start" : "end", MENU_GAP);

  useDismiss({ open: true, ref, anchor: menu.anchor, onClose: closeMenu, kind: "menu" });

  // A hidden element cannot take the focus, so wait until it has been placed.
  const placed = position.visibility !== "hidden";
  useEffect(() => {
    if (placed) ref.current?.focus({ preventScroll: true });
  }, [placed]);

  // Keyboard users go back to the button that opened the menu; a press
  // elsewhere has already moved the focus where the user wanted it.
  const closeKeepingFocus = () => {
    const menuElement = ref.current;
    if (menuElement?.contains(document.activeElement) && menu.anchor instanceof HTMLElement) {
      menu.anchor.focus({ preventScroll: true });
    }
    closeMenu();
  };

  const choose = (index: number) => {
    const item = menu.items[index];
    if (!isSelectable(item)) return;
    closeKeepingFocus();
    item.onSelect?.();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp": {
        event.preventDefault();
        const next = nextSelectable(menu.items, active, event.key === "ArrowDown" ? 1 : -1);
        if (next !== null) setActive(next);
        break;
      }
      case "Home":
      case "End": {
        event.preventDefault();
        const next = nextSelectable(menu.items, null, event.key === "Home" ? 1 : -1);
        if (next !== null) setActive(next);
        break;
      }
      case "Enter":
        event.preventDefault();
        if (active !== null) choose(active);
        break;
      case "Tab":
        closeMenu();
        break;
      default:
        break;
    }
  };

  const minWidth = Math.max(SMALLEST_WIDTH, menu.minWidth ?? DEFAULT_MIN_WIDTH);
  const itemId = (index: number) => `${idPrefix}-item-${index}`;

  return createPortal(
    <div
      ref={ref}
      role="menu"
      tabIndex={-1}
      className="h-flyout"
      style={{ ...position, minWidth }}
      aria-activedescendant={active !== null ? itemId(active) : undefined}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => event.preventDefault()}
    >
      {menu.items.map((item, index) => {
        if (item === "separator") return <div key={index} role="separator" className="h-menu-separator" />;
        if (!isMenuAction(item))
          return (
            <div key={index} role="presentation" className="h-menu-header">
              {item.label}
            </div>
          );
        const hasCheck = item.checked !== undefined;
        return (
          <div
            key={index}
            id={itemId(index)}
            role={hasCheck ? "menuitemcheckbox" : "menuitem"}
            aria-checked={hasCheck ? item.checked : undefined}
            aria-disabled={item.disabled || undefined}
            className={cx("h-menu-item", index === active && "active", item.danger && "danger")}
            onMouseEnter={() => {
              if (!item.disabled) setActive(index);
            }}
            onClick={() => choose(index)}
          >
            {hasCheck ? (
              <span className="check">{item.checked ? <Icon name="checkmark" size={16} /> : null}</span>
            ) : item.icon ? (
              <Icon name={item.icon} size={16} />
            ) : null}
            <span className="label">{item.label}</span>
            {item.shortcut ? <span className="shortcut">{item.shortcut}</span> : null}
          </div>
        );
      })}
    </div>,
    document.body,
  );
}
