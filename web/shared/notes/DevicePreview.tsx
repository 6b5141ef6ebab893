// A note as the device shows it: its colours, alignment and size, the text shrunk until it
// fits the screen. Without a note (or with an empty one) the idle title stands in.
import { useLayoutEffect, useRef, type CSSProperties } from "react";
import {
  codePointLength, DEFAULT_BACKGROUND, DEFAULT_TEXT, normalizeNoteBody, normalizeNoteHex, type Note, type NoteFontSize,
} from "./note";
import { textFitter } from "./textFit";

// Preview pixels of each chosen size; "auto" goes by the text's length.
const chosenSizes: Readonly<Record<Exclude<NoteFontSize, "auto">, number>> = {
  small: 20,
  medium: 27,
  large: 36,
  extraLarge: 50,
};

const alignments = { leading: "left", center: "center", trailing: "right" } as const;

// The size the text starts from, in preview pixels; `note` is the note shown, if any.
export function startingFontSize(note: Note | null): number {
  if (!note) return 26;
  if (note.fontSize !== "auto") return chosenSizes[note.fontSize];
  const length = codePointLength(normalizeNoteBody(note.body));
  if (length <= 14) return 48;
  if (length <= 42) return 36;
  if (length <= 90) return 27;
  return 21;
}

// The largest size between 42 % of the start and the start at which the text fits, found in
// nine halvings.
export function fitFontSize(start: number, fits: (size: number) => boolean): number {
  if (fits(start)) return start;
  let low = start * 0.42;
  let high = start;
  let best = low;
  for (let step = 0; step < 9; step += 1) {
    const middle = (low + high) / 2;
    if (fits(middle)) {
      best = middle;
      low = middle;
    } else {
      high = middle;
    }
  }
  return best;
}

// The text box is as large as the screen allows and clips; what it clips overflows.
const overflows = (element: HTMLElement) =>
  element.scrollHeight > element.clientHeight + 1 || element.scrollWidth > element.clientWidth + 1;

// Fits the text in the size observer's report of the screen, which comes after each layout
// that changes the screen's size (and once at the start) and before the frame is painted: the
// sizes tried are worked out from the text's measured widths, so fitting lays nothing out.
// The text box's own size follows the font, so the screen is what is watched.
function FitText({ text, size, style }: { text: string; size: number; style: CSSProperties }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    const box = element?.parentElement;
    if (!element || !box || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry.contentRect;
      // Where the font cannot be measured apart, each size tried is laid out.
      const fits =
        textFitter(element, text, width, height) ??
        ((candidate: number) => {
          element.style.fontSize = `${candidate}px`;
          return !overflows(element);
        });
      element.style.fontSize = `${fitFontSize(size, fits)}px`;
    });
    observer.observe(box);
    return () => observer.disconnect();
  }, [text, size]);
  return (
    <div ref={ref} className="note-device-text" style={{ ...style, fontSize: size }}>
      {text}
    </div>
  );
}

export interface DevicePreviewProps {
  note: Note | null;
  idleTitle?: string;
  height?: number;
  maxWidth?: number;
}

export function DevicePreview({ note, idleTitle = "Idle", height, maxWidth }: DevicePreviewProps) {
  const body = note ? normalizeNoteBody(note.body) : "";
  const shown = body !== "" ? note : null;
  const screen: CSSProperties = shown
    ? {
        background: normalizeNoteHex(shown.backgroundHex, DEFAULT_BACKGROUND),
        color: normalizeNoteHex(shown.textHex, DEFAULT_TEXT),
      }
    : { background: "rgba(0, 0, 0, 0.86)", color: "var(--muted)" };
  return (
    <div className="note-device" style={{ height, maxWidth }}>
      <div className="note-device-screen" style={screen}>
        <FitText
          text={shown ? body : idleTitle}
          size={startingFontSize(shown)}
          style={{ textAlign: shown ? alignments[shown.alignment] : "center" }}
        />
      </div>
    </div>
  );
}
