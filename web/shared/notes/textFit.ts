// Whether a text fits a box at a font size, worked out from the widths of its words instead of
// by laying the text out: the widths are measured on a 2D canvas at each size tried (glyph
// widths are rounded per size, so they are not scaled from one size), and trying ten sizes
// costs no layout of the page. Lines break as the preview's text box breaks them (white space
// kept, line feeds kept, a word too wide for a line broken anywhere).

// The lines `text` takes in a box `maxWidth` wide, given the width of a piece of it at the
// size tried; `null` when one character alone is wider than the box, as nothing can fit then.
export function wrappedLineCount(text: string, maxWidth: number, width: (piece: string) => number): number | null {
  let lines = 0;
  for (const paragraph of text.split("\n")) {
    lines += 1;
    let x = 0;
    for (const token of paragraph.split(/(\s+)/)) {
      if (token === "") continue;
      const w = width(token);
      // White space at the end of a line hangs past its edge.
      if (/^\s/.test(token) || x + w <= maxWidth) {
        x += w;
        continue;
      }
      if (x > 0) {
        lines += 1;
        x = 0;
      }
      if (w <= maxWidth) {
        x = w;
        continue;
      }
      for (const character of token) {
        const c = width(character);
        if (c > maxWidth + 1) return null;
        if (x > 0 && x + c > maxWidth) {
          lines += 1;
          x = 0;
        }
        x += c;
      }
    }
  }
  return lines;
}

let canvas: CanvasRenderingContext2D | null | undefined;

function context(): CanvasRenderingContext2D | null {
  if (canvas === undefined) canvas = document.createElement("canvas").getContext("2d");
  return canvas;
}

// How to tell whether the element's text fits a box of `width` by `height` at a size, from
// its computed font (one style read, no layout); null where a canvas cannot measure that font.
export function textFitter(element: HTMLElement, text: string, width: number, height: number): ((size: number) => boolean) | null {
  const drawing = context();
  if (!drawing) return null;
  const { fontStyle, fontWeight, fontFamily, fontSize, lineHeight } = getComputedStyle(element);
  const lineFactor = parseFloat(lineHeight) / parseFloat(fontSize) || 1.2;
  const font = (size: number) => `${fontStyle} ${fontWeight} ${size}px ${fontFamily}`;
  const rejected = "1px serif";
  drawing.font = rejected;
  drawing.font = font(10);
  if (drawing.font === rejected) return null;
  return (size) => {
    drawing.font = font(size);
    const lines = wrappedLineCount(text, width, (piece) => drawing.measureText(piece).width);
    return lines !== null && lines * lineFactor * size <= height + 1;
  };
}
