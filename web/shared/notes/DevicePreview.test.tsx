import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DevicePreview, fitFontSize, startingFontSize, type DevicePreviewProps } from "./DevicePreview";
import { newEmptyNote, type Note } from "./note";

const note = (body: string, change: Partial<Note> = {}): Note => ({ ...newEmptyNote(0), body, ...change });

describe("the device preview's font size", () => {
  it.each<[string, Note | null, number]>([
    ["no note", null, 26],
    ["14 code points", note("a".repeat(14)), 48],
    ["15 code points", note("a".repeat(15)), 36],
    ["42 code points", note("a".repeat(42)), 36],
    ["43 code points", note("a".repeat(43)), 27],
    ["90 code points", note("a".repeat(90)), 27],
    ["91 code points", note("a".repeat(91)), 21],
    ["14 letters of two code units each", note("😀".repeat(14)), 48],
    ["blanks trimmed away do not count", note(`  ${"a".repeat(14)}  `), 48],
    ["a chosen size wins over the length", note("a".repeat(91), { fontSize: "extraLarge" }), 50],
    ["small", note("Hi", { fontSize: "small" }), 20],
  ])("%s", (_case, value, size) => {
    expect(startingFontSize(value)).toBe(size);
  });

  it.each<[number, number]>([
    [40, 48],
    [30.5, 30.5],
    [10, 20.16],
  ])("text that fits up to %s px starting from 48 gets the largest size that fits", (limit, expected) => {
    const size = fitFontSize(48, (candidate) => candidate <= limit);
    expect(size).toBeLessThanOrEqual(Math.min(48, Math.max(limit, 48 * 0.42)));
    expect(size).toBeGreaterThan(Math.min(48, Math.max(limit, 48 * 0.42)) - 48 / 512 - 0.001);
    if (limit >= 48 || limit <= 48 * 0.42) expect(size).toBe(expected);
  });
});

// What each caller shows: the quick-note editor (no idle title, a fixed height), the note
// editor (its own idle title, a fixed height) and the notes page (a width limit).
describe("the device preview", () => {
  const shown = (props: DevicePreviewProps) => {
    const { container } = render(<DevicePreview {...props} />);
    const frame = container.querySelector<HTMLElement>(".note-device")!;
    const screen = frame.querySelector<HTMLElement>(".note-device-screen")!;
    const text = screen.querySelector<HTMLElement>(".note-device-text")!;
    return {
      frame: { height: frame.style.height, maxWidth: frame.style.maxWidth },
      screen: { background: screen.style.background, color: screen.style.color },
      text: { content: text.textContent, align: text.style.textAlign, size: text.style.fontSize },
    };
  };
  const colours = { backgroundHex: "#112233", textHex: "#ffeedd", alignment: "trailing" } as const;

  it.each<[string, DevicePreviewProps, ReturnType<typeof shown>]>([
    [
      "a quick note in its colours, the body normalised",
      { note: note("  Busy \r\n\r\n\r\n in a meeting\u200b ", colours), idleTitle: "", height: 118 },
      {
        frame: { height: "118px", maxWidth: "" },
        screen: { background: "rgb(17, 34, 51)", color: "rgb(255, 238, 221)" },
        text: { content: "Busy\n\nin a meeting", align: "right", size: "36px" },
      },
    ],
    [
      "an empty quick note: nothing on the idle screen",
      { note: null, idleTitle: "", height: 118 },
      {
        frame: { height: "118px", maxWidth: "" },
        screen: { background: "rgba(0, 0, 0, 0.86)", color: "var(--muted)" },
        text: { content: "", align: "center", size: "26px" },
      },
    ],
    [
      "the note editor's draft, colours that are not hex falling back to the defaults",
      { note: note("Hi", { backgroundHex: "red", textHex: "", alignment: "leading", fontSize: "small" }), idleTitle: "Preview", height: 154 },
      {
        frame: { height: "154px", maxWidth: "" },
        screen: { background: "rgb(31, 31, 29)", color: "rgb(244, 242, 237)" },
        text: { content: "Hi", align: "left", size: "20px" },
      },
    ],
    [
      "the page's note with only blanks: the idle title at the idle size, not the note's",
      { note: note(" \n ", { fontSize: "extraLarge" }), idleTitle: "Idle", maxWidth: 300 },
      {
        frame: { height: "", maxWidth: "300px" },
        screen: { background: "rgba(0, 0, 0, 0.86)", color: "var(--muted)" },
        text: { content: "Idle", align: "center", size: "26px" },
      },
    ],
  ])("%s", (_case, props, expected) => {
    expect(shown(props)).toEqual(expected);
  });
});

// The preview's text is fitted in the screen's size report, from the text's widths: no size
// tried is laid out.
describe("fitting the preview's text", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("shrinks a text too long for the screen to the largest size that fits, reading no layout", () => {
    let report: ((entries: { contentRect: { width: number; height: number } }[]) => void) | null = null;
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(callback: typeof report) {
          report = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
    // Every character is half the font size wide.
    let font = 0;
    const drawing = {
      set font(value: string) {
        font = parseFloat(/(\d+(\.\d+)?)px/.exec(value)?.[1] ?? "0");
      },
      get font() {
        return `${font}px sans-serif`;
      },
      measureText: (piece: string) => ({ width: [...piece].length * font * 0.5 }),
    };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(drawing as unknown as RenderingContext);
    let layoutReads = 0;
    for (const name of ["scrollHeight", "scrollWidth", "clientHeight", "clientWidth"] as const) {
      vi.spyOn(HTMLElement.prototype, name, "get").mockImplementation(() => {
        layoutReads += 1;
        return 0;
      });
    }
    const { container } = render(<DevicePreview note={note("In a meeting until three")} />);
    const text = container.querySelector<HTMLElement>(".note-device-text")!;
    expect(text.style.fontSize).toBe("36px");
    // 24 characters, 12 pixels each at 24 px: one line of 288 pixels; two lines do not fit.
    act(() => report!([{ contentRect: { width: 300, height: 30 } }]));
    const size = parseFloat(text.style.fontSize);
    expect(size).toBeLessThanOrEqual(300 / 12);
    expect(size).toBeGreaterThan(300 / 12 - 36 / 512);
    expect(layoutReads).toBe(0);
  });
});
