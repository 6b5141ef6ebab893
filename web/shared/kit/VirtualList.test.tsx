// Which rows the virtual list puts in the page for a scroll position, and the keyboard focus
// kept on a row scrolled away.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { listPieces, VirtualList, visibleRows } from "./VirtualList";

describe("visibleRows", () => {
  it.each([
    // count, pitch, listTop, viewTop, viewBottom, overscan -> start, end
    ["an empty list", 0, 50, 0, 0, 500, 2, 0, 0],
    ["the list at the view's top", 1000, 50, 0, 0, 500, 0, 0, 10],
    ["with overscan at the top edge", 1000, 50, 0, 0, 500, 3, 0, 13],
    ["scrolled to row 100", 1000, 50, -5000, 0, 500, 2, 98, 112],
    ["a row cut by the view's top", 1000, 50, -5025, 0, 500, 0, 100, 111],
    ["scrolled to the end", 1000, 50, -49700, 0, 500, 2, 992, 1000],
    ["the list below the view", 1000, 50, 900, 0, 500, 2, 0, 0],
    ["the list above the view", 10, 50, -2000, 0, 500, 2, 10, 10],
    ["the list starting mid-view", 1000, 50, 300, 0, 500, 1, 0, 5],
    ["a view not at the page's top", 1000, 50, 100, 100, 600, 0, 0, 10],
  ])("%s", (_name, count, pitch, listTop, viewTop, viewBottom, overscan, start, end) => {
    expect(visibleRows(count, pitch, listTop, viewTop, viewBottom, overscan)).toEqual({ start, end });
  });
});

describe("listPieces", () => {
  const shape = (pieces: ReturnType<typeof listPieces>) =>
    pieces.map((piece) => (piece.kind === "row" ? piece.index : `gap ${piece.rows}`));

  it.each([
    ["all rows", 3, { start: 0, end: 3 }, null, [0, 1, 2]],
    ["a middle stretch", 10, { start: 4, end: 6 }, null, ["gap 4", 4, 5, "gap 4"]],
    ["a kept row before the stretch", 10, { start: 6, end: 8 }, 1, ["gap 1", 1, "gap 4", 6, 7, "gap 2"]],
    ["a kept row after the stretch", 10, { start: 0, end: 2 }, 9, [0, 1, "gap 7", 9]],
    ["a kept row inside the stretch", 10, { start: 2, end: 4 }, 3, ["gap 2", 2, 3, "gap 6"]],
    ["a kept row beyond the list", 4, { start: 0, end: 2 }, 7, [0, 1, "gap 2"]],
    ["no rows shown", 5, { start: 0, end: 0 }, null, ["gap 5"]],
    ["a range beyond a list grown shorter", 5, { start: 3, end: 9 }, null, ["gap 3", 3, 4]],
  ])("%s", (_name, count, range, kept, expected) => {
    expect(shape(listPieces(count, range, kept))).toEqual(expected);
  });
});

const ROW = 40;
const VIEW = 400;
const items = Array.from({ length: 1000 }, (_, i) => `item-${i}`);
const drawn: string[] = [];
const renderButton = (item: string) => {
  drawn.push(item);
  return <button type="button">{item}</button>;
};

// A scrolling box of VIEW pixels holding the list at its top; every row is ROW pixels high.
function List({ count = items.length, rowPitch = ROW }: { count?: number; rowPitch?: number }) {
  return (
    <div data-testid="scroller" style={{ overflowY: "auto" }}>
      <VirtualList items={items.slice(0, count)} itemKey={(item) => item} rowPitch={rowPitch} overscan={1} renderItem={renderButton} />
    </div>
  );
}

// The size observers' reports, which come after the browser lays the page out.
let reportSizes: () => void = () => {};

// Lays the list out as a browser would (rows ROW pixels high, `gap` pixels apart) and lets the
// size observers report it. `reads` counts the reads of the layout from then on.
function layOut(scroller: HTMLElement, gap = 0) {
  const layout = { reads: 0 };
  const style = window.getComputedStyle.bind(window);
  vi.spyOn(window, "getComputedStyle").mockImplementation((element: Element, pseudo?: string | null) => {
    layout.reads += 1;
    const computed = style(element, pseudo);
    if (!element.classList.contains("v-list")) return computed;
    return new Proxy(computed, { get: (target, name) => (name === "rowGap" ? `${gap}px` : Reflect.get(target, name)) });
  });
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    layout.reads += 1;
    const rect = (top: number, height: number) => ({ top, bottom: top + height, height, left: 0, right: 100, width: 100, x: 0, y: top }) as DOMRect;
    if (this === scroller) return rect(0, VIEW);
    if (this.classList.contains("v-list")) return rect(-scroller.scrollTop, items.length * (ROW + gap) - gap);
    return rect(0, ROW);
  });
  act(() => reportSizes());
  layout.reads = 0;
  return layout;
}

const shown = (container: HTMLElement) => [...container.querySelectorAll(".v-list button")].map((button) => button.textContent);

function scrollTo(scroller: HTMLElement, top: number) {
  act(() => {
    scroller.scrollTop = top;
    fireEvent.scroll(scroller);
  });
}

describe("VirtualList", () => {
  beforeEach(() => {
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(VIEW);
    const observers = new Set<() => void>();
    reportSizes = () => observers.forEach((report) => report());
    vi.stubGlobal(
      "ResizeObserver",
      class {
        private readonly report: () => void;
        constructor(callback: () => void) {
          this.report = () => callback();
          observers.add(this.report);
        }
        observe() {}
        disconnect() {
          observers.delete(this.report);
        }
      },
    );
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("puts in the page only the rows the scroll position shows, and keeps the list's full height", () => {
    const { container, getByTestId } = render(<List />);
    const scroller = getByTestId("scroller");
    layOut(scroller);
    scrollTo(scroller, 0);
    expect(shown(container)).toEqual(items.slice(0, 11));

    scrollTo(scroller, 200 * ROW);
    expect(shown(container)).toEqual(items.slice(199, 211));
    const gaps = [...container.querySelectorAll<HTMLElement>("[data-virtual-gap]")].map((gap) => gap.style.height);
    expect(gaps).toEqual([`${199 * ROW}px`, `${(1000 - 211) * ROW}px`]);

    scrollTo(scroller, 1000 * ROW - VIEW);
    expect(shown(container)).toEqual(items.slice(989));
  });

  it("keeps the focused row, and the focus, while it is scrolled away, and lets it go once the focus leaves", () => {
    const { container, getByTestId, getByText } = render(
      <>
        <List />
        <button type="button">outside</button>
      </>,
    );
    const scroller = getByTestId("scroller");
    layOut(scroller);
    scrollTo(scroller, 0);
    const focused = getByText("item-3");
    act(() => focused.focus());

    scrollTo(scroller, 500 * ROW);
    expect(shown(container)).toEqual(["item-3", ...items.slice(499, 511)]);
    expect(document.activeElement).toBe(focused);
    // The kept row sits in its place in the order: three rows before it, its own stretch after.
    const heights = [...container.querySelectorAll<HTMLElement>("[data-virtual-gap]")].map((gap) => gap.style.height);
    expect(heights).toEqual([`${3 * ROW}px`, `${495 * ROW}px`, `${489 * ROW}px`]);

    act(() => getByText("outside").focus());
    expect(shown(container)).toEqual(items.slice(499, 511));
  });

  it("follows a list that shrinks under the scroll position", () => {
    const { container, getByTestId, rerender } = render(<List />);
    const scroller = getByTestId("scroller");
    layOut(scroller);
    scrollTo(scroller, 900 * ROW);
    rerender(<List count={20} />);
    expect(shown(container)).toEqual([]);
    scrollTo(scroller, 0);
    expect(shown(container)).toEqual(items.slice(0, 11));
  });

  // The task lists set a gap between rows, and start from a pitch that is not the drawn one.
  it("counts the gap between rows in the pitch and the spacers, measured from a drawn row", () => {
    const gap = 6;
    const pitch = ROW + gap;
    const { container, getByTestId } = render(<List rowPitch={58} />);
    const scroller = getByTestId("scroller");
    layOut(scroller, gap);
    scrollTo(scroller, 500 * pitch + 10);
    // Row 500 is cut by the view's top and row 508 by its bottom; one more each side.
    expect(shown(container)).toEqual(items.slice(499, 510));
    const heights = [...container.querySelectorAll<HTMLElement>("[data-virtual-gap]")].map((spacer) => spacer.style.height);
    // A spacer stands for its rows and the gaps between them; the list's gap comes beside it.
    expect(heights).toEqual([`${499 * pitch - gap}px`, `${(1000 - 510) * pitch - gap}px`]);
  });

  // A row taken out of the page and put back (moved) is laid out and styled again, as a new one.
  it.each([
    // from, to (rows scrolled), the rows that leave the page, the rows that come in
    ["in the middle of the list", 100, 103, items.slice(99, 102), items.slice(111, 114)],
    ["from the list's top", 0, 3, items.slice(0, 2), items.slice(11, 14)],
    ["back to the list's top", 3, 0, items.slice(11, 14), items.slice(0, 2)],
  ])("on a scroll %s, takes out and puts in only the rows that leave and come into view", (_name, from, to, leaving, coming) => {
    const { container, getByTestId } = render(<List />);
    const scroller = getByTestId("scroller");
    layOut(scroller);
    scrollTo(scroller, from * ROW);
    const list = container.querySelector(".v-list")!;
    const changes = new MutationObserver(() => undefined);
    changes.observe(list, { childList: true });
    scrollTo(scroller, to * ROW);
    const records = changes.takeRecords();
    changes.disconnect();
    // A spacer may come or go where the list reaches its top; rows are named by their text.
    const named = (nodes: Node[]) => nodes.filter((node) => !(node as Element).hasAttribute("data-virtual-gap")).map((node) => node.textContent);
    expect(named(records.flatMap((record) => [...record.removedNodes]))).toEqual(leaving);
    expect(named(records.flatMap((record) => [...record.addedNodes]))).toEqual(coming);
  });

  it("keeps its spacers in the page on a scroll, with new heights", () => {
    const { container, getByTestId } = render(<List />);
    const scroller = getByTestId("scroller");
    layOut(scroller);
    scrollTo(scroller, 100 * ROW);
    const spacers = () => [...container.querySelectorAll<HTMLElement>("[data-virtual-gap]")];
    const before = spacers();
    scrollTo(scroller, 103 * ROW);
    expect(spacers()).toEqual(before);
    expect(before.map((spacer) => spacer.style.height)).toEqual([`${102 * ROW}px`, `${(1000 - 114) * ROW}px`]);
  });

  it("reads no layout on a scroll or a drawing that changes no size, and draws only the rows a scroll brings in", () => {
    const { container, getByTestId, rerender } = render(<List />);
    const scroller = getByTestId("scroller");
    const layout = layOut(scroller);
    scrollTo(scroller, 100 * ROW);
    drawn.length = 0;
    scrollTo(scroller, 103 * ROW);
    expect(shown(container)).toEqual(items.slice(102, 114));
    expect(drawn).toEqual(items.slice(111, 114));
    rerender(<List />);
    expect(layout.reads).toBe(0);
  });
});
