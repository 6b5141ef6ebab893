import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { placeTooltip, TooltipHost, TOOLTIP_DELAY_MS } from "./TooltipHost";

const viewport = { width: 1000, height: 700 };

describe("placeTooltip", () => {
  it.each([
    ["a short text is centred below the element", 4, { left: 100, top: 100, width: 40, height: 30 }, { left: 96.8, top: 138, width: 46.4 }],
    ["100 characters are placed as 300 px wide", 100, { left: 400, top: 100, width: 100, height: 30 }, { left: 300, top: 138, width: 300 }],
    ["kept 8 px inside the left edge", 20, { left: 0, top: 100, width: 20, height: 20 }, { left: 8, top: 128, width: 152 }],
    ["kept 8 px inside the right edge", 100, { left: 960, top: 100, width: 30, height: 20 }, { left: 692, top: 128, width: 300 }],
    ["near the bottom it goes 34 px above the element's top", 4, { left: 100, top: 640, width: 40, height: 20 }, { left: 96.8, top: 606, width: 46.4 }],
    ["exactly 40 px left below still goes below", 4, { left: 100, top: 612, width: 40, height: 40 }, { left: 96.8, top: 660, width: 46.4 }],
  ])("%s", (_name, length, element, expected) => {
    const placed = placeTooltip(element, "x".repeat(length), viewport);
    expect(placed.left).toBeCloseTo(expected.left, 6);
    expect(placed.top).toBe(expected.top);
    expect(placed.width).toBeCloseTo(expected.width, 6);
  });
});

describe("TooltipHost", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function setup() {
    return render(
      <>
        <button data-tip="Save the note">
          <span data-testid="inner">Save</span>
        </button>
        <button data-tip="Send">Send</button>
        <div data-testid="plain">plain</div>
        <TooltipHost />
      </>,
    );
  }

  const tooltip = () => document.querySelector(".h-tooltip");

  it("shows the text only after the pause", () => {
    const view = setup();
    fireEvent.mouseOver(view.getByTestId("inner"));
    act(() => {
      vi.advanceTimersByTime(TOOLTIP_DELAY_MS - 1);
    });
    expect(tooltip()).toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(tooltip()?.textContent).toBe("Save the note");
    expect(tooltip()?.getAttribute("role")).toBe("tooltip");
  });

  it("moving inside the same element keeps the timer; moving to another element restarts it", () => {
    const view = setup();
    fireEvent.mouseOver(view.getByText("Save").closest("button")!);
    act(() => {
      vi.advanceTimersByTime(400);
    });
    fireEvent.mouseOver(view.getByTestId("inner"));
    act(() => {
      vi.advanceTimersByTime(250);
    });
    expect(tooltip()?.textContent).toBe("Save the note");
    fireEvent.mouseOver(view.getByText("Send"));
    expect(tooltip()).toBeNull();
    act(() => {
      vi.advanceTimersByTime(TOOLTIP_DELAY_MS);
    });
    expect(tooltip()?.textContent).toBe("Send");
    fireEvent.mouseOver(view.getByTestId("plain"));
    expect(tooltip()).toBeNull();
  });

  it.each([
    ["pressing a button", () => fireEvent.mouseDown(document.body)],
    ["the wheel", () => fireEvent.wheel(document.body)],
    ["the window losing focus", () => fireEvent.blur(window)],
  ])("hides on %s", (_name, hide) => {
    const view = setup();
    fireEvent.mouseOver(view.getByText("Send"));
    act(() => {
      vi.advanceTimersByTime(TOOLTIP_DELAY_MS);
    });
    expect(tooltip()).not.toBeNull();
    act(() => {
      hide();
    });
    expect(tooltip()).toBeNull();
  });

  it("shows nothing for an element that left the page during the pause", () => {
    const view = render(<Removable />);
    fireEvent.mouseOver(view.getByText("Gone soon"));
    view.rerender(<Removable hidden />);
    act(() => {
      vi.advanceTimersByTime(TOOLTIP_DELAY_MS);
    });
    expect(tooltip()).toBeNull();
  });
});

function Removable({ hidden = false }: { hidden?: boolean }) {
  return (
    <>
      {hidden ? null : <button data-tip="Tip">Gone soon</button>}
      <TooltipHost />
    </>
  );
}
