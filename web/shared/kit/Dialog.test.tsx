// Dialog focus: the first focus, the Tab trap, Escape and the focus given back on closing.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Dialog, DIALOG_FOCUS_DELAY_MS } from "./Dialog";
import { OverlayHost } from "./OverlayHost";
import { confirmDialog, openMenu, OverlayStore } from "./overlayStore";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  OverlayStore.setState(OverlayStore.getInitialState(), true);
  vi.useRealTimers();
});

interface HarnessProps {
  children?: ReactNode;
  dismissible?: boolean;
  closable?: boolean | "disabled";
}

function Harness({ children, dismissible = true, closable }: HarnessProps) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <Dialog
        open={open}
        onClose={() => setOpen(false)}
        title="Edit task"
        closeLabel="Yopish"
        dismissible={dismissible}
        closable={closable}
      >
        {children}
      </Dialog>
      <OverlayHost />
    </>
  );
}

function openHarness(children?: ReactNode, dismissible = true, closable?: HarnessProps["closable"]) {
  const view = render(
    <Harness dismissible={dismissible} closable={closable}>
      {children}
    </Harness>,
  );
  const opener = view.getByText("Open");
  opener.focus();
  fireEvent.click(opener);
  act(() => {
    vi.advanceTimersByTime(DIALOG_FOCUS_DELAY_MS);
  });
  return { view, opener, dialog: view.getByRole("dialog") };
}

const focusedName = () => {
  const active = document.activeElement as HTMLElement | null;
  return active?.getAttribute("aria-label") ?? active?.textContent ?? null;
};

function tab(shift = false) {
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab", shiftKey: shift });
}

const FORM = (
  <>
    <input aria-label="Title" />
    <button disabled>Disabled</button>
    <div role="radiogroup">
      <button tabIndex={0}>Chosen</button>
      <button tabIndex={-1}>Other</button>
    </div>
    <span tabIndex={0} aria-label="Span">span</span>
    <textarea aria-label="Notes" />
  </>
);

describe("Dialog first focus", () => {
  it.each<[string, ReactNode, string]>([
    ["the element marked data-autofocus", <><input aria-label="First" /><button data-autofocus>Marked</button></>, "Marked"],
    ["else the first input or text area", <><button>Plain</button><textarea aria-label="Body" /></>, "Body"],
    ["else the dialog itself", <p>Only text</p>, "dialog"],
  ])("goes to %s, 30 ms after opening", (_name, content, expected) => {
    const view = render(<Harness>{content}</Harness>);
    view.getByText("Open").focus();
    fireEvent.click(view.getByText("Open"));
    act(() => {
      vi.advanceTimersByTime(DIALOG_FOCUS_DELAY_MS - 1);
    });
    expect(document.activeElement).toBe(view.getByText("Open"));
    act(() => {
      vi.advanceTimersByTime(1);
    });
    const active = document.activeElement as HTMLElement;
    expect(expected === "dialog" ? active.getAttribute("role") : focusedName()).toBe(expected);
  });
});

describe("Dialog focus trap", () => {
  it("Tab visits enabled buttons, inputs, text areas and tab-index-0 elements, wrapping at the end", () => {
    openHarness(FORM);
    const seen: Array<string | null> = [focusedName()];
    for (let i = 0; i < 5; i += 1) {
      tab();
      seen.push(focusedName());
    }
    expect(seen).toEqual(["Title", "Chosen", "Span", "Notes", "Yopish", "Title"]);
  });

  it("Shift+Tab goes backwards and wraps at the start", () => {
    openHarness(FORM);
    const seen: Array<string | null> = [];
    for (let i = 0; i < 3; i += 1) {
      tab(true);
      seen.push(focusedName());
    }
    expect(seen).toEqual(["Yopish", "Notes", "Span"]);
  });

  it("brings a focus that wandered outside back to the first element", () => {
    const { view } = openHarness(FORM);
    view.getByText("Open").focus();
    tab();
    expect(focusedName()).toBe("Yopish");
  });

  it("only the newest of two open dialogs traps Tab and answers Escape", () => {
    function Nested() {
      const [inner, setInner] = useState(true);
      const [outer, setOuter] = useState(true);
      return (
        <>
          <Dialog open={outer} onClose={() => setOuter(false)} title="Outer" closeLabel="Close outer">
            <button>Outer button</button>
          </Dialog>
          <Dialog open={inner} onClose={() => setInner(false)} title="Inner" closeLabel="Close inner">
            <button>Inner button</button>
          </Dialog>
        </>
      );
    }
    const view = render(<Nested />);
    act(() => {
      vi.advanceTimersByTime(DIALOG_FOCUS_DELAY_MS);
    });
    view.getByText("Inner button").focus();
    tab();
    expect(focusedName()).toBe("Close inner");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(view.queryByText("Inner button")).toBeNull();
    expect(view.getByText("Outer button")).toBeTruthy();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(view.queryByText("Outer button")).toBeNull();
  });
});

describe("Dialog closing", () => {
  it("Escape closes it and the focus returns to the opener", () => {
    const { view, opener } = openHarness(FORM);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(view.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("Escape leaves it open while a menu is open", () => {
    const { view } = openHarness(<button onClick={(event) => openMenu(event.currentTarget, [{ label: "Item" }])}>More</button>);
    fireEvent.click(view.getByText("More"));
    expect(OverlayStore.getState().menu).not.toBeNull();
    fireEvent.keyDown(view.getByRole("menu"), { key: "Escape" });
    expect(OverlayStore.getState().menu).toBeNull();
    expect(view.getByRole("dialog")).toBeTruthy();
  });

  it("a press on the backdrop itself closes it; a press inside does not", () => {
    const { view } = openHarness(FORM);
    fireEvent.mouseDown(view.getByRole("dialog"));
    expect(view.queryByRole("dialog")).not.toBeNull();
    fireEvent.mouseDown(document.querySelector(".h-smoke")!);
    expect(view.queryByRole("dialog")).toBeNull();
  });

  it("a dialog that is not dismissible ignores Escape and the backdrop and has no close button", () => {
    const { view } = openHarness(FORM, false);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    fireEvent.mouseDown(document.querySelector(".h-smoke")!);
    expect(view.getByRole("dialog")).toBeTruthy();
    expect(view.queryByRole("button", { name: "Yopish" })).toBeNull();
  });

  it.each<[string, boolean, HarnessProps["closable"], "none" | "closes" | "disabled"]>([
    ["a dismissible dialog", true, undefined, "closes"],
    ["a dismissible dialog without the button", true, false, "none"],
    ["a dialog closed only by its button", false, true, "closes"],
    ["a dialog whose button waits", false, "disabled", "disabled"],
  ])("%s: the close button", (_, dismissible, closable, expected) => {
    const { view } = openHarness(FORM, dismissible, closable);
    const button = view.queryByRole("button", { name: "Yopish" }) as HTMLButtonElement | null;
    if (expected === "none") return expect(button).toBeNull();
    expect(button?.disabled).toBe(expected === "disabled");
    fireEvent.click(button!);
    expect(view.queryByRole("dialog") === null).toBe(expected === "closes");
  });
});

describe("confirmDialog", () => {
  function renderHost() {
    const view = render(
      <>
        <button>Before</button>
        <OverlayHost />
      </>,
    );
    view.getByText("Before").focus();
    return view;
  }

  async function ask(view: ReturnType<typeof renderHost>, danger = false) {
    let answer: Promise<boolean> = Promise.resolve(false);
    act(() => {
      answer = confirmDialog({ title: "Delete this note?", message: "It cannot be undone.", confirmLabel: "Delete", cancelLabel: "Keep", danger });
    });
    act(() => {
      vi.advanceTimersByTime(DIALOG_FOCUS_DELAY_MS);
    });
    return { answer, confirm: view.getByRole("button", { name: "Delete" }) };
  }

  it.each<[string, (view: ReturnType<typeof renderHost>) => void, boolean]>([
    ["the confirm button answers true", (view) => fireEvent.click(view.getByRole("button", { name: "Delete" })), true],
    ["the cancel button answers false", (view) => fireEvent.click(view.getByRole("button", { name: "Keep" })), false],
    ["Escape answers false", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" }), false],
    ["the close button answers false", (view) => fireEvent.click(view.getByRole("button", { name: "Close" })), false],
  ])("%s", async (_name, act_, expected) => {
    const view = renderHost();
    const { answer } = await ask(view);
    act(() => act_(view));
    await expect(answer).resolves.toBe(expected);
    expect(view.queryByRole("dialog")).toBeNull();
    expect(OverlayStore.getState().confirm).toBeNull();
    expect(document.activeElement).toBe(view.getByText("Before"));
  });

  it("focuses the confirm button first, shows the message, and uses the danger variant when asked", async () => {
    const view = renderHost();
    const { confirm } = await ask(view, true);
    expect(document.activeElement).toBe(confirm);
    expect(confirm.className).toContain("danger");
    expect(view.getByText("It cannot be undone.").className).toBe("message");
    expect((view.getByRole("dialog") as HTMLElement).style.width).toBe("440px");
  });

  it("a second question declines the first one that was never answered", async () => {
    const view = renderHost();
    const first = await ask(view);
    let second: Promise<boolean> = Promise.resolve(false);
    act(() => {
      second = confirmDialog({ title: "Quit?" });
    });
    await expect(first.answer).resolves.toBe(false);
    expect(view.getByText("Quit?")).toBeTruthy();
    fireEvent.click(view.getByRole("button", { name: "OK" }));
    await expect(second).resolves.toBe(true);
  });
});
