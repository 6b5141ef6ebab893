// The headline number in 5 by 7 pixel glyphs; each row is five bits, 16 the leftmost column.
export const PIXEL_GLYPHS: Readonly<Record<string, readonly number[]>> = {
  "0": [14, 17, 19, 21, 25, 17, 14],
  "1": [4, 12, 4, 4, 4, 4, 14],
  "2": [14, 17, 1, 2, 4, 8, 31],
  "3": [30, 1, 1, 14, 1, 1, 30],
  "4": [2, 6, 10, 18, 31, 2, 2],
  "5": [31, 16, 16, 30, 1, 1, 30],
  "6": [14, 16, 16, 30, 17, 17, 14],
  "7": [31, 1, 2, 4, 8, 8, 8],
  "8": [14, 17, 17, 14, 17, 17, 14],
  "9": [14, 17, 17, 15, 1, 1, 14],
  ":": [0, 4, 4, 0, 4, 4, 0],
  ".": [0, 0, 0, 0, 0, 4, 4],
  "/": [1, 2, 2, 4, 8, 8, 16],
  "+": [0, 4, 4, 31, 4, 4, 0],
  "-": [0, 0, 0, 31, 0, 0, 0],
  "%": [25, 26, 2, 4, 8, 11, 19],
  "<": [1, 2, 4, 8, 4, 2, 1],
};

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface PixelSquare {
  x: number;
  y: number;
  size: number;
  opacity: number;
}

export function pixelCell(text: string, box: Pick<Box, "width" | "height">): number {
  const columns = 6 * [...text].length - 1;
  if (columns <= 0) return 0;
  return Math.floor(Math.min(box.height / 7, box.width / columns));
}

// The squares of a pixel text; the number sweeps in from the left as progress grows.
// Characters without a glyph leave a gap.
export function pixelSquares(text: string, box: Box, progress: number): PixelSquare[] {
  const characters = [...text.replaceAll("\u2212", "-")];
  const columns = 6 * characters.length - 1;
  const cell = pixelCell(characters.join(""), box);
  if (cell < 1) return [];
  const size = Math.max(1, Math.floor(0.75 * cell));
  const squares: PixelSquare[] = [];
  characters.forEach((character, index) => {
    const rows = PIXEL_GLYPHS[character];
    if (!rows) return;
    rows.forEach((bits, row) => {
      for (let k = 0; k < 5; k += 1) {
        if ((bits & (16 >> k)) === 0) continue;
        const column = 6 * index + k;
        squares.push({
          x: Math.floor(box.x + column * cell),
          y: Math.floor(box.y + row * cell),
          size,
          opacity: Math.min(1, Math.max(0, progress * 1.4 - (column / columns) * 0.4)),
        });
      }
    });
  });
  return squares;
}

export function drawPixelText(context: CanvasRenderingContext2D, text: string, box: Box, colour: string, progress: number): void {
  context.save();
  context.fillStyle = colour;
  const base = context.globalAlpha;
  for (const square of pixelSquares(text, box, progress)) {
    if (square.opacity <= 0) continue;
    context.globalAlpha = base * square.opacity;
    context.fillRect(square.x, square.y, square.size, square.size);
  }
  context.restore();
}
