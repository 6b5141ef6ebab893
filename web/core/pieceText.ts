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

// The first half of a character written as two UTF-16 units: no cut may fall just after it.
export const isHighSurrogate = (unit: number): boolean => unit >= 0xd800 && unit <= 0xdbff;

export const pieceString = (piece: Piece): string => (typeof piece === "string" ? piece : piece.toString());

// A text as it reads inside a JSON string, without the quotes.
export const jsonStringBody = (text: string): string => JSON.stringify(text).slice(1, -1);

// One edit of a text: at `at` (UTF-16 code units of the text before it), `remove` units are
// replaced by `insert`. A list of edits is in ascending order and its edits do not overlap.
export type TextEdit = [at: number, remove: number, insert: string];

// How a text was made from another by a few edits, known to the one who made it: its write
// sends those edits without comparing the two texts. `inString` are the same edits of the
// text written as a JSON string (without its quotes), as a journal holds its sources.
export interface TextDerivation {
  readonly from: PieceText;
  readonly edits: TextEdit[];
  readonly inString?: TextEdit[];
  // The pieces the text holds that the one it was made from did not, where they are known.
  readonly added?: readonly Piece[];
}

export class PieceText {
  readonly length: number;
  private held: readonly Piece[] | null;
  private make: (() => readonly Piece[]) | null = null;
  private derivation: TextDerivation | null = null;

  // No piece may end between the two halves of a character. A text given as its length and
  // how to make its pieces makes them only when they are read.
  constructor(pieces: readonly Piece[] | { readonly length: number; readonly make: () => readonly Piece[] }) {
    if (Array.isArray(pieces)) {
      let length = 0;
      for (const piece of pieces) length += (piece as Piece).length;
      this.length = length;
      this.held = pieces as readonly Piece[];
    } else {
      const later = pieces as { readonly length: number; readonly make: () => readonly Piece[] };
      this.length = later.length;
      this.held = null;
      this.make = later.make;
    }
  }

  // The text made from `derivation.from` by its edits, whose pieces are made by `make` only
  // when read: a step of a long rewrite costs its edits, not the whole text. The text it was
  // made from forgets its own derivation, so that no chain of texts is kept.
  static derived(make: () => readonly Piece[], derivation: TextDerivation): PieceText {
    let length = derivation.from.length;
    for (const [, remove, insert] of derivation.edits) length += insert.length - remove;
    const text = new PieceText({ length, make });
    text.derivation = derivation;
    derivation.from.derivation = null;
    return text;
  }

  // The text is on disk: the edits it was made by are spent, and the text they were made from
  // (a rewrite's step before it, with all that one holds) is let go.
  forgetDerivation(): void {
    this.derivation = null;
  }

  get pieces(): readonly Piece[] {
    if (this.held === null) {
      this.held = (this.make as () => readonly Piece[])();
      this.make = null;
    }
    return this.held;
  }

  // Makes the pieces now, if they are still to be made.
  makePieces(): void {
    void this.pieces;
  }

  // The edits that make this text of `before`, when it was made so from that very text.
  derivedFrom(before: DocText): TextDerivation | null {
    return this.derivation !== null && this.derivation.from === before ? this.derivation : null;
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

// The whole text as a string, made a slice at a time with a pause between slices: a slice of
// made pieces (a journal's escaped task texts) takes some 20 ms a quarter megabyte.
export async function flatTextSoon(text: DocText, slice = 1 << 18): Promise<string> {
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
