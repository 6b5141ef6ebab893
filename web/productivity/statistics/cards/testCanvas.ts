// A 2D context that records what a card draws: every text with its position and size, and
// every filled rectangle and dot with its colour and opacity. Text is measured as half its
// size per character, which is close to a real sans-serif face.
export interface DrawnText {
  text: string;
  x: number;
  y: number;
  size: number;
  colour: string;
  alpha: number;
}

export interface DrawnShape {
  kind: "rect" | "arc";
  x: number;
  y: number;
  colour: string;
  alpha: number;
}

export function recordingContext() {
  const texts: DrawnText[] = [];
  const shapes: DrawnShape[] = [];
  const stack: Array<{ alpha: number; fill: unknown; font: string }> = [];
  let pendingArc: { x: number; y: number } | null = null;
  const state = { globalAlpha: 1, fillStyle: "#000" as unknown, font: "10px sans-serif" };
  const size = () => Number(/(\d+(?:\.\d+)?)px/.exec(state.font)?.[1] ?? 10);
  const noop = () => undefined;
  const context = {
    get globalAlpha() {
      return state.globalAlpha;
    },
    set globalAlpha(value: number) {
      state.globalAlpha = value;
    },
    get fillStyle() {
      return state.fillStyle;
    },
    set fillStyle(value: unknown) {
      state.fillStyle = value;
    },
    get font() {
      return state.font;
    },
    set font(value: string) {
      state.font = value;
    },
    strokeStyle: "",
    imageSmoothingEnabled: true,
    imageSmoothingQuality: "low",
    lineWidth: 1,
    lineCap: "butt",
    lineJoin: "miter",
    textBaseline: "alphabetic",
    globalCompositeOperation: "source-over",
    save: () => stack.push({ alpha: state.globalAlpha, fill: state.fillStyle, font: state.font }),
    restore: () => {
      const top = stack.pop();
      if (top) Object.assign(state, { globalAlpha: top.alpha, fillStyle: top.fill, font: top.font });
    },
    measureText: (text: string) => ({ width: [...text].length * size() * 0.5 }),
    fillText: (text: string, x: number, y: number) =>
      texts.push({ text, x, y, size: size(), colour: String(state.fillStyle), alpha: state.globalAlpha }),
    fillRect: (x: number, y: number) => shapes.push({ kind: "rect", x, y, colour: String(state.fillStyle), alpha: state.globalAlpha }),
    arc: (x: number, y: number) => {
      pendingArc = { x, y };
    },
    fill: () => {
      if (pendingArc) shapes.push({ kind: "arc", ...pendingArc, colour: String(state.fillStyle), alpha: state.globalAlpha });
      pendingArc = null;
    },
    beginPath: () => {
      pendingArc = null;
    },
    createLinearGradient: () => ({ addColorStop: noop }),
    rect: noop,
    roundRect: noop,
    clip: noop,
    moveTo: noop,
    lineTo: noop,
    bezierCurveTo: noop,
    closePath: noop,
    stroke: noop,
    translate: noop,
    scale: noop,
    setTransform: noop,
    drawImage: noop,
  };
  return { context: context as unknown as CanvasRenderingContext2D, texts, shapes };
}
