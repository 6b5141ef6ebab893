// A note as the device shows it: its colours, alignment and size, the text shrunk until it
// fits the screen. Without a note (or with an empty one) the idle title stands in.
import { useLayoutEffect, useRef, type CSSProperties } from "react";
import { DEFAULT_BACKGROUND, DEFAULT_TEXT, NOTE_PREVIEW_SIZES, type Note } from "./note";
import { codePointLength, normalizeNoteBody, normalizeNoteHex } from "./noteText";

const alignments = { leading: "left", center: "center", trailing: "right" } as const;

// The starting size in preview pixels; "auto" goes by the text's length.
export function startingFontSize(note: Note | null, text: string): number {
  if (!note) return 26;
  if (note.fontSize !== "auto") return NOTE_PREVIEW_SIZES[note.fontSize];
  const length = codePointLength(text);
  if (length <= 14) return 48;
  if (length <= 42) return 36;
  if (length <= 90) return 27;
  return 21;
}

// The text box is as large as the screen allows and clips; what it clips overflows.
const overflows = (element: HTMLElement) =>
  element.scrollHeight > element.clientHeight + 1 || element.scrollWidth > element.clientWidth + 1;

// Keeps the largest size between 42 % of the start and the start at which the text fits.
function FitText({ text, size, style }: { text: string; size: number; style: CSSProperties }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    const box = element?.parentElement;
    if (!element || !box) return;
    const fit = () => {
      element.style.fontSize = `${size}px`;
      if (!overflows(element)) return;
      let low = size * 0.42;
      let high = size;
      let best = low;
      for (let step = 0; step < 9; step += 1) {
        const middle = (low + high) / 2;
        element.style.fontSize = `${middle}px`;
        if (overflows(element)) high = middle;
        else {
          best = middle;
          low = middle;
        }
      }
      element.style.fontSize = `${best}px`;
    };
    fit();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(fit);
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
  const text = shown ? body : idleTitle;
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
          text={text}
          size={startingFontSize(shown, text)}
          style={{ textAlign: shown ? alignments[shown.alignment] : "center" }}
        />
      </div>
    </div>
  );
}
