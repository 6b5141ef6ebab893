// A list that puts in the page only the rows near the visible part of its scrolling area, so
// a list of thousands costs what a screenful does. Rows are laid out as a flex column; each
// stretch of rows left out is one spacer standing for their height, so the list keeps its
// full height and the scroll bar and scroll position behave as with every row present. Rows
// are taken to be of one height, measured from a drawn row; each is held in a box of its own
// whose `data-virtual-key` names its item. The row holding the keyboard
// focus stays in the page while it is scrolled away, so the focus is not lost.
//
// The page's layout is read only when a size changes (the list's, its scrolling area's or
// what that area holds), where it costs nothing; a scroll only does arithmetic on what was
// read and draws the rows that come into view.
import {
  memo,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type FocusEvent,
  type ReactNode,
} from "react";
import { cx } from "./classNames";

export interface VirtualListProps<T> {
  items: readonly T[];
  // A stable key per item.
  itemKey(item: T): string;
  renderItem(item: T, index: number): ReactNode;
  // The expected distance from one row's top to the next's (row plus gap), in pixels, used
  // until a drawn row is measured.
  rowPitch: number;
  // Rows kept beyond each end of the visible part.
  overscan?: number;
  className?: string;
}

export interface RowRange {
  start: number;
  end: number;
}

// The rows [start, end) that meet the view from `viewTop` to `viewBottom`, with `overscan`
// more at each end; `listTop` is the list's top on the same axis.
export function visibleRows(
  count: number,
  pitch: number,
  listTop: number,
  viewTop: number,
  viewBottom: number,
  overscan: number,
): RowRange {
  if (count === 0 || pitch <= 0) return { start: 0, end: 0 };
  const first = Math.floor((viewTop - listTop) / pitch) - overscan;
  const last = Math.ceil((viewBottom - listTop) / pitch) + overscan;
  const start = Math.min(count, Math.max(0, first));
  return { start, end: Math.max(start, Math.min(count, last)) };
}

// The nearest ancestor that scrolls vertically, or null for the page itself.
function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll" || overflow === "overlay") return node;
  }
  return null;
}

type Piece = { kind: "row"; index: number } | { kind: "gap"; rows: number; key: string };

// The rows to draw, in order, with spacers for the stretches between them.
export function listPieces(count: number, range: RowRange, kept: number | null): Piece[] {
  const rows = new Set<number>();
  // A range measured for a longer list is cut to this one.
  for (let i = range.start; i < Math.min(range.end, count); i++) rows.add(i);
  if (kept !== null && kept >= 0 && kept < count) rows.add(kept);
  const ordered = [...rows].sort((a, b) => a - b);
  const pieces: Piece[] = [];
  // A spacer is named by where it stands against the drawn rows (before them all, between two,
  // after them all), not by its first row: a scroll then changes the heights of the spacers in
  // the page instead of replacing them, and never puts a spacer of the page on the other side
  // of the rows, which would move every row.
  let next = 0;
  for (const index of ordered) {
    if (index > next) pieces.push({ kind: "gap", rows: index - next, key: next === 0 ? "gap-start" : "gap-between" });
    pieces.push({ kind: "row", index });
    next = index + 1;
  }
  if (count > next) pieces.push({ kind: "gap", rows: count - next, key: "gap-end" });
  return pieces;
}

const sameRange = (a: RowRange, b: RowRange) => a.start === b.start && a.end === b.end;

// Where the list stands in its scrolling area, as last read from the layout: its top in the
// area's content and the height of the area's view.
interface Placement {
  scroller: HTMLElement | null;
  offset: number;
  view: number;
}

// The layout of the list: the distance from one row's top to the next, the gap between rows
// and the list's place.
function readLayout(element: HTMLElement, scroller: HTMLElement | null) {
  const row = element.querySelector<HTMLElement>(":scope > :not([data-virtual-gap])");
  const gap = parseFloat(getComputedStyle(element).rowGap) || 0;
  const height = row ? row.getBoundingClientRect().height : 0;
  const top = element.getBoundingClientRect().top;
  let placement: Placement;
  if (scroller) {
    const view = scroller.getBoundingClientRect();
    placement = { scroller, offset: top - view.top + scroller.scrollTop, view: view.height };
  } else {
    placement = { scroller, offset: top + window.scrollY, view: window.innerHeight };
  }
  return { pitch: height > 0 ? height + gap : null, gap, placement };
}

// A drawn row; it is drawn again only when its item or the way items are drawn changes, so a
// scroll draws only the rows it brings into view.
const Row = memo(function Row<T>({ item, index, render }: { item: T; index: number; render(item: T, index: number): ReactNode }) {
  return render(item, index);
}) as <T>(props: { item: T; index: number; render(item: T, index: number): ReactNode }) => ReactNode;

export function VirtualList<T>({ items, itemKey, renderItem, rowPitch, overscan = 6, className }: VirtualListProps<T>) {
  const list = useRef<HTMLDivElement>(null);
  const [pitch, setPitch] = useState(rowPitch);
  const [gap, setGap] = useState(0);
  // Until the list is measured: the rows a window's height can show from the top.
  const [range, setRange] = useState<RowRange>(() =>
    visibleRows(items.length, rowPitch, 0, 0, typeof window === "undefined" ? 0 : window.innerHeight, overscan),
  );
  const [focusedKey, setFocusedKey] = useState<string | null>(null);
  const placement = useRef<Placement>({ scroller: null, offset: 0, view: 0 });
  // What the listeners, attached once, work from.
  const current = useRef({ count: items.length, pitch, overscan });

  // The rows the view shows from the last read layout; only the scroll position is read.
  const showRows = () => {
    const { scroller, offset, view } = placement.current;
    const { count, pitch: rowsPitch, overscan: extra } = current.current;
    const top = scroller ? scroller.scrollTop : window.scrollY;
    const next = visibleRows(count, rowsPitch, offset - top, 0, view, extra);
    setRange((shown) => (sameRange(shown, next) ? shown : next));
  };

  const measure = () => {
    const element = list.current;
    if (!element) return;
    const read = readLayout(element, placement.current.scroller);
    placement.current = read.placement;
    if (read.pitch !== null && Math.abs(read.pitch - current.current.pitch) > 0.5) {
      current.current.pitch = read.pitch;
      setPitch(read.pitch);
    }
    setGap(read.gap);
    showRows();
  };
  const latest = useRef({ measure, showRows });
  useLayoutEffect(() => {
    latest.current = { measure, showRows };
    current.current = { count: items.length, pitch, overscan };
  });

  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    const scroller = scrollingAncestor(element);
    placement.current = { ...placement.current, scroller };
    const onScroll = () => latest.current.showRows();
    const onResize = () => latest.current.measure();
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener("scroll", onScroll, { passive: true });
    window.addEventListener("resize", onResize);
    // The list's own size follows its rows; what the scrolling area holds moves the list
    // when it changes size above it.
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(onResize);
    if (resized) {
      resized.observe(element);
      const area = scroller ?? document.body;
      resized.observe(area);
      for (const child of area.children) resized.observe(child);
    }
    return () => {
      target.removeEventListener("scroll", onScroll);
      window.removeEventListener("resize", onResize);
      resized?.disconnect();
    };
  }, []);

  // Drawn first, and as another length: a list of another length is another height, and
  // moves the ones below it.
  useLayoutEffect(() => latest.current.measure(), [items.length, overscan]);

  // Found again only when the items or the focus change, not on a scroll.
  const keptIndex = useMemo(
    () => (focusedKey === null ? -1 : items.findIndex((item) => itemKey(item) === focusedKey)),
    [items, itemKey, focusedKey],
  );
  const pieces = listPieces(items.length, range, keptIndex < 0 ? null : keptIndex);

  // The focus moving within the list keeps its row; leaving the list lets it go.
  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    const element = list.current;
    let node = event.target as Node | null;
    while (node && node.parentNode !== element) node = node.parentNode;
    const key = node instanceof HTMLElement ? node.dataset.virtualKey : undefined;
    if (key !== undefined) setFocusedKey(key);
  };
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const next = event.relatedTarget as Node | null;
    if (!next || !list.current?.contains(next)) setFocusedKey(null);
  };

  return (
    <div ref={list} className={cx("v-list", className)} onFocus={onFocus} onBlur={onBlur}>
      {pieces.map((piece) => {
        if (piece.kind === "gap") {
          return <div key={piece.key} data-virtual-gap="" aria-hidden style={{ height: Math.max(0, piece.rows * pitch - gap), flex: "none" }} />;
        }
        const item = items[piece.index];
        const key = itemKey(item);
        return (
          <div key={key} data-virtual-key={key}>
            <Row item={item} index={piece.index} render={renderItem} />
          </div>
        );
      })}
    </div>
  );
}
