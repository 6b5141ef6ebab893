// The shared menu's keyboard and dismissal, and how menus and popovers share Escape.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OverlayHost } from "./OverlayHost";
import { closeMenu, openMenu, OverlayStore, type MenuItem } from "./overlayStore";
import { Popover } from "./Popover";

afterEach(() => {
  cleanup();
  OverlayStore.setState(OverlayStore.getInitialState(), true);
});

function menuItems(log: string[]): MenuItem[] {
  return [
    { header: true, label: "Note" },
    { label: "Edit", icon: "edit", shortcut: "Ctrl+E", onSelect: () => log.push("edit") },
    { label: "Pin", disabled: true, onSelect: () => log.push("pin") },
    "separator",
    { label: "Duplicate", onSelect: () => log.push("duplicate") },
    { label: "Delete", danger: true, onSelect: () => log.push("delete") },
  ];
}

function renderMenu(log: string[] = []) {
  const view = render(
    <>
      <button>Opener</button>
      <OverlayHost />
    </>,
  );
  const opener = view.getByText("Opener");
  opener.focus();
  act(() => openMenu(opener, menuItems(log), 240));
  const menu = view.getByRole("menu");
  return { view, opener, menu, log };
}

const activeLabel = (menu: HTMLElement) => menu.querySelector(".h-menu-item.active .label")?.textContent ?? null;

function press(menu: HTMLElement, ...keys: string[]) {
  for (const key of keys) fireEvent.keyDown(menu, { key });
}

describe("FlyoutMenu keyboard", () => {
  it("opens with no active item and takes the focus", () => {
    const { menu } = renderMenu();
    expect(document.activeElement).toBe(menu);
    expect(activeLabel(menu)).toBeNull();
    expect(menu.style.minWidth).toBe("240px");
  });

  it.each<[string, string[], string | null]>([
    ["Down activates the first selectable item", ["ArrowDown"], "Edit"],
    ["Down skips disabled items, separators and headers", ["ArrowDown", "ArrowDown"], "Duplicate"],
    ["Down wraps from the last to the first", ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown"], "Edit"],
    ["Up wraps from the first to the last", ["ArrowDown", "ArrowUp"], "Delete"],
    ["Up with no active item activates the last", ["ArrowUp"], "Delete"],
    ["Home and End jump to the ends", ["ArrowDown", "End"], "Delete"],
  ])("%s", (_name, keys, expected) => {
    const { menu } = renderMenu();
    press(menu, ...keys);
    expect(activeLabel(menu)).toBe(expected);
  });

  it("Enter closes the menu first, then runs the action, and gives the focus back to the opener", () => {
    const log: string[] = [];
    const { view, opener } = renderMenu(log);
    const seen: Array<boolean> = [];
    act(() => openMenu(opener, [{ label: "Only", onSelect: () => seen.push(OverlayStore.getState().menu === null) }]));
    const menu = view.getByRole("menu");
    expect(document.activeElement).toBe(menu);
    press(menu, "ArrowDown", "Enter");
    expect(seen).toEqual([true]);
    expect(view.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(log).toEqual([]);
  });

  it("Enter with no active item does nothing", () => {
    const { menu, log } = renderMenu();
    press(menu, "Enter");
    expect(log).toEqual([]);
    expect(OverlayStore.getState().menu).not.toBeNull();
  });

  it("a click runs the item; a click on a disabled item does nothing", () => {
    const { view, log } = renderMenu();
    fireEvent.click(view.getByText("Pin"));
    expect(log).toEqual([]);
    expect(OverlayStore.getState().menu).not.toBeNull();
    fireEvent.click(view.getByText("Duplicate"));
    expect(log).toEqual(["duplicate"]);
    expect(view.queryByRole("menu")).toBeNull();
  });

  it("hovering makes an item active", () => {
    const { view, menu } = renderMenu();
    fireEvent.mouseEnter(view.getByText("Delete").closest(".h-menu-item")!);
    expect(activeLabel(menu)).toBe("Delete");
    fireEvent.mouseEnter(view.getByText("Pin").closest(".h-menu-item")!);
    expect(activeLabel(menu)).toBe("Delete");
  });
});

describe("FlyoutMenu dismissal", () => {
  it.each([
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
    ["a press outside", () => fireEvent.mouseDown(document.body)],
    ["the window losing focus", () => fireEvent.blur(window)],
  ])("closes on %s", (_name, dismiss) => {
    const { view } = renderMenu();
    act(() => {
      dismiss();
    });
    expect(view.queryByRole("menu")).toBeNull();
  });

  it("stays open for a press on its anchor or inside itself", () => {
    const { view, opener, menu } = renderMenu();
    fireEvent.mouseDown(opener);
    fireEvent.mouseDown(menu);
    expect(view.queryByRole("menu")).not.toBeNull();
  });

  it("a point anchor works like an element anchor", () => {
    const view = render(<OverlayHost />);
    act(() => openMenu({ x: 40, y: 50 }, [{ label: "Copy" }]));
    expect(view.getByRole("menuitem", { name: "Copy" })).toBeTruthy();
    expect(view.getByRole("menu").style.minWidth).toBe("200px");
  });
});

function PopoverWithMenu({ onClose }: { onClose: () => void }) {
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(true);
  return (
    <>
      <button ref={setAnchor}>Date</button>
      <div data-testid="outside">outside</div>
      <Popover
        anchor={anchor}
        open={open}
        onClose={() => {
          onClose();
          setOpen(false);
        }}
      >
        <button onClick={(event) => openMenu(event.currentTarget, [{ label: "Month" }])}>Inner</button>
      </Popover>
      <OverlayHost />
    </>
  );
}

describe("Popover", () => {
  it("Escape with a menu open over it closes only the menu; the next Escape closes the popover", () => {
    const onClose = vi.fn();
    const view = render(<PopoverWithMenu onClose={onClose} />);
    fireEvent.click(view.getByText("Inner"));
    expect(view.getByRole("menu")).toBeTruthy();
    fireEvent.keyDown(view.getByRole("menu"), { key: "Escape" });
    expect(view.queryByRole("menu")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(view.getByText("Inner")).toBeTruthy();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(view.queryByText("Inner")).toBeNull();
  });

  it("a press inside any dialog keeps it open", () => {
    const onClose = vi.fn();
    const view = render(
      <>
        <PopoverWithMenu onClose={onClose} />
        <div className="h-dialog">
          <button>In a dialog</button>
        </div>
      </>,
    );
    fireEvent.mouseDown(view.getByText("In a dialog"));
    expect(onClose).not.toHaveBeenCalled();
  });

  it("a press inside a menu keeps it open; a press outside closes it", () => {
    const onClose = vi.fn();
    const view = render(<PopoverWithMenu onClose={onClose} />);
    fireEvent.click(view.getByText("Inner"));
    fireEvent.mouseDown(view.getByRole("menuitem", { name: "Month" }));
    expect(onClose).not.toHaveBeenCalled();
    act(() => closeMenu());
    fireEvent.mouseDown(view.getByTestId("outside"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
