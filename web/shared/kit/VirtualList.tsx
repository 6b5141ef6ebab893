// A list that puts in the page only the rows near the visible part of its scrolling area, so
// a list of thousands costs what a screenful does. Rows are laid out as a flex column; each
// stretch of rows left out is one spacer standing for their height, so the list keeps its
// full height and the scroll bar and scroll position behave as with every row present. Rows
// are taken to be of one height, measured from a drawn row; each is held in a box of its own
// whose `data-virtual-key` names its item. The row holding the keyboard
// focus stays in the page while it is scrolled away, so the focus is not lost.
import {
  useCallback,
  useLayoutEffect,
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
  let next = 0;
  for (const index of ordered) {
    if (index > next) pieces.push({ kind: "gap", rows: index - next, key: `gap-${next}` });
    pieces.push({ kind: "row", index });
    next = index + 1;
  }
  if (count > next) pieces.push({ kind: "gap", rows: count - next, key: `gap-${next}` });
  return pieces;
}

const sameRange = (a: RowRange, b: RowRange) => a.start === b.start && a.end === b.end;

export function VirtualList<T>({ items, itemKey, renderItem, rowPitch, overscan = 6, className }: VirtualListProps<T>) {
  const list = useRef<HTMLDivElement>(null);
  const [pitch, setPitch] = useState(rowPitch);
  const [gap, setGap] = useState(0);
  // Until the list is measured: the rows a window's height can show from the top.
  const [range, setRange] = useState<RowRange>(() =>
    visibleRows(items.length, rowPitch, 0, 0, typeof window === "undefined" ? 0 : window.innerHeight, overscan),
  );
  const [focusedKey, setFocusedKey] = useState<string | null>(null);

  const measure = useCallback(() => {
    const element = list.current;
    if (!element) return;
    const row = element.querySelector<HTMLElement>(":scope > :not([data-virtual-gap])");
    let currentPitch = pitch;
    if (row) {
      const rowGap = parseFloat(getComputedStyle(element).rowGap) || 0;
      const height = row.getBoundingClientRect().height;
      if (height > 0 && Math.abs(height + rowGap - pitch) > 0.5) {
        currentPitch = height + rowGap;
        setPitch(currentPitch);
        setGap(rowGap);
      } else if (rowGap !== gap) setGap(rowGap);
    }
    const scroller = scrollingAncestor(element);
    const view = scroller ? scroller.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
    const next = visibleRows(items.length, currentPitch, element.getBoundingClientRect().top, view.top, view.bottom, overscan);
    setRange((current) => (sameRange(current, next) ? current : next));
  }, [items.length, pitch, gap, overscan]);

  // After every drawing: what is above the list may have changed its place.
  useLayoutEffect(measure);

  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    const scroller = scrollingAncestor(element);
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener("scroll", measure, { passive: true });
    window.addEventListener("resize", measure);
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => measure());
    if (scroller) resized?.observe(scroller);
    return () => {
      target.removeEventListener("scroll", measure);
      window.removeEventListener("resize", measure);
      resized?.disconnect();
    };
  }, [measure]);

  const keys = items.map(itemKey);
  const keptIndex = focusedKey === null ? -1 : keys.indexOf(focusedKey);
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
      {pieces.map((piece) =>
        piece.kind === "gap" ? (
          <div key={piece.key} data-virtual-gap="" aria-hidden style={{ height: Math.max(0, piece.rows * pitch - gap), flex: "none" }} />
        ) : (
          <div key={keys[piece.index]} data-virtual-key={keys[piece.index]}>
            {renderItem(items[piece.index], piece.index)}
          </div>
        ),
      )}
    </div>
  );
}
