// A note as the device shows it: its colours, its alignment and a font size that shrinks
// until the text fits the screen.
import { useLayoutEffect, useRef, type CSSProperties } from "react";
import { normalizeNoteBody, normalizeNoteHex, DEFAULT_BACKGROUND, DEFAULT_TEXT, type Note } from "../notes/note";

const chosenSizes = { small: 20, medium: 27, large: 36, extraLarge: 50 } as const;

// The size the text starts from, in pixels.
export function startingFontSize(note: Note | null): number {
  if (!note) return 26;
  if (note.fontSize !== "auto") return chosenSizes[note.fontSize];
  const length = [...normalizeNoteBody(note.body)].length;
  if (length <= 14) return 48;
  if (length <= 42) return 36;
  if (length <= 90) return 27;
  return 21;
}

const overflows = (box: HTMLElement) =>
  box.scrollHeight - box.clientHeight > 1 || box.scrollWidth - box.clientWidth > 1;

// The largest size between 42 % of the start and the start at which the text fits, found in
// nine halvings; measured again whenever the box changes size.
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

export function FitText({ text, start, style }: { text: string; start: number; style?: CSSProperties }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    const fit = () => {
      const size = fitFontSize(start, (candidate) => {
        box.style.fontSize = `${candidate}px`;
        return !overflows(box);
      });
      box.style.fontSize = `${size}px`;
    };
    fit();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(fit);
    observer.observe(box);
    return () => observer.disconnect();
  }, [text, start]);
  return (
    <div ref={ref} className="note-device-text" style={{ fontSize: start, ...style }}>
      {text}
    </div>
  );
}

const textAlign = { leading: "left", trailing: "right", center: "center" } as const;

export function DevicePreview({ note, idleTitle = "Idle", height }: { note: Note | null; idleTitle?: string; height?: number }) {
  const body = note ? normalizeNoteBody(note.body) : "";
  const shown = note && body !== "" ? note : null;
  const background = shown ? normalizeNoteHex(shown.backgroundHex, DEFAULT_BACKGROUND) : "rgba(0, 0, 0, 0.86)";
  const color = shown ? normalizeNoteHex(shown.textHex, DEFAULT_TEXT) : "var(--muted)";
  return (
    <div className="note-device" style={height ? { height } : undefined}>
      <div className="note-device-screen" style={{ background, color }}>
        <FitText
          text={shown ? body : idleTitle}
          start={startingFontSize(note)}
          style={{ textAlign: shown ? textAlign[shown.alignment] : "center" }}
        />
      </div>
    </div>
  );
}
