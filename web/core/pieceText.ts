// A long document's text held as the pieces it is made of (a task list: one piece per task).
// A change of one record then makes one new piece, not megabytes of text, and two texts are
// compared piece by piece, mostly by identity. The pieces are joined only where a whole
// string is needed (a document sent whole, a digest, a parse), never kept joined.
import { nextTask } from "./nextTask";

// A piece whose text is made each time it is read, from something held anyway (the escaped
// form of another document's piece), so that a second copy of megabytes is not kept. The same
// piece is the same object, so pieces are still compared by identity.
export interface MadePiece {
  readonly length: number;
  toString(): string;
}

export type Piece = string | MadePiece;

export const pieceString = (piece: Piece): string => (typeof piece === "string" ? piece : piece.toString());

export class PieceText {
  readonly length: number;

  // No piece may end between the two halves of a character.
  constructor(readonly pieces: readonly Piece[]) {
    let length = 0;
    for (const piece of pieces) length += piece.length;
    this.length = length;
  }

  toString(): string {
    return this.pieces.join("");
  }

  // Inside a value given to JSON.stringify, the text is a string.
  toJSON(): string {
    return this.toString();
  }
}

// A document's text as the document client holds it.
export type DocText = string | PieceText;

export function flatText(text: DocText): string {
  return typeof text === "string" ? text : text.toString();
}

// The pieces in runs of about `slice` units, with a pause before each run after the first:
// made pieces (a task's text, an escaped piece) are made as they are read, and a year of them
// is more than the page may spend in one task.
export async function* inSlices(pieces: readonly Piece[], slice: number): AsyncGenerator<readonly Piece[]> {
  let from = 0;
  let size = 0;
  for (let i = 0; i < pieces.length; i += 1) {
    size += pieces[i].length;
    if (size < slice && i + 1 < pieces.length) continue;
    if (from > 0) await nextTask();
    yield pieces.slice(from, i + 1);
    from = i + 1;
    size = 0;
  }
}

// The whole text as a string, made a slice at a time with a pause between slices.
export async function flatTextSoon(text: DocText, slice = 1 << 20): Promise<string> {
  if (typeof text === "string") return text;
  const parts: string[] = [];
  for await (const run of inSlices(text.pieces, slice)) parts.push(run.map(pieceString).join(""));
  return parts.join("");
}

// Whether `text` reads `pieces` from `at` on, without joining them.
function readsAs(text: string, pieces: readonly Piece[], at = 0): boolean {
  for (const piece of pieces) {
    if (!text.startsWith(pieceString(piece), at)) return false;
    at += piece.length;
  }
  return at === text.length;
}

// Whether `text` reads as `pieces`, compared a slice at a time with a pause between slices,
// so that a text of megabytes never holds the page.
export async function readsAsSoon(text: string, pieces: PieceText, slice = 1 << 18): Promise<boolean> {
  if (text.length !== pieces.length) return false;
  let at = 0;
  for await (const run of inSlices(pieces.pieces, slice)) {
    for (const piece of run) {
      if (!text.startsWith(pieceString(piece), at)) return false;
      at += piece.length;
    }
  }
  return true;
}

// Whether two texts are the same, comparing pieces where both are held so.
export function sameText(a: DocText | undefined, b: DocText | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined || a.length !== b.length) return false;
  if (typeof a === "string") return typeof b === "string" ? false : readsAs(a, b.pieces);
  if (typeof b === "string") return readsAs(b, a.pieces);
  const [x, y] = [a.pieces, b.pieces];
  // Pieces cut at the same places are the same text only when each is the same piece; made
  // pieces are mostly the very same object.
  if (x.length === y.length && x.every((piece, i) => piece.length === y[i].length)) {
    return x.every((piece, i) => piece === y[i] || pieceString(piece) === pieceString(y[i]));
  }
  return a.toString() === b.toString();
}
