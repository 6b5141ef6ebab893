// The few places where a new text of a document differs from the one stored, so that a large
// document changed in one spot is written by sending that spot. The documents are JSON lists
// of records (or hold such lists), so the texts are compared as runs of records: one record
// changed, added, removed or moved becomes one or two small edits, wherever it sits.
import { sameEnds } from "./sameEnds";
import { isHighSurrogate, pieceString, type Piece, type PieceText, type TextEdit } from "./pieceText";

export type { TextEdit } from "./pieceText";

// Where one record of a JSON list ends and the next begins; also true inside a list held as
// an escaped string (the journal's copies of its sources).
const RECORD_BOUNDARY = "},{";
// Below this, a changed middle is sent as one edit: finding records in it costs more than it saves.
const SMALL_MIDDLE = 8192;
const LONG_BLOCK = 65536;

const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

// Long slices are compared first, then halves of the one where the texts part: comparing two
// slices runs inside the engine, and a few long comparisons cost far less than many short ones.
function commonPrefix(a: string, b: string): number {
  const limit = Math.min(a.length, b.length);
  let at = 0;
  for (let block = LONG_BLOCK; block >= 1; block >>= 1) {
    while (at + block <= limit && a.slice(at, at + block) === b.slice(at, at + block)) at += block;
  }
  // An edit never starts between the two halves of a character.
  return at > 0 && isHighSurrogate(a.charCodeAt(at - 1)) ? at - 1 : at;
}

function commonSuffix(a: string, b: string, limit: number): number {
  let n = 0;
  for (let block = LONG_BLOCK; block >= 1; block >>= 1) {
    while (n + block <= limit && a.slice(a.length - n - block, a.length - n) === b.slice(b.length - n - block, b.length - n)) {
      n += block;
    }
  }
  return n > 0 && isLowSurrogate(a.charCodeAt(a.length - n)) ? n - 1 : n;
}

// The text from `start` to `end` cut after each record boundary; the pieces join to the text.
function pieces(text: string, start: number, end: number): string[] {
  const out: string[] = [];
  let from = start;
  for (;;) {
    const found = text.indexOf(RECORD_BOUNDARY, from);
    if (found < 0 || found + 1 >= end) break;
    out.push(text.slice(from, found + 1));
    from = found + 1;
  }
  out.push(text.slice(from, end));
  return out;
}

// Runs of equal pieces kept by both lists: [index in a, index in b, length], ascending in both.
type Run = [ai: number, bj: number, length: number];

const NEARBY = 32;

// The runs when the lists differ only in pieces a few places apart (a record changed, added,
// removed or moved): walks both at once and, where they part, looks a few pieces ahead for
// where they meet again. Null when they do not meet so near: the change is then large, and
// is sent as one edit.
function nearbyRuns(a: readonly Piece[], b: readonly Piece[]): Run[] | null {
  const runs: Run[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    const ai = i;
    const bj = j;
    while (i < a.length && j < b.length && a[i] === b[j]) {
      i += 1;
      j += 1;
    }
    if (i > ai) runs.push([ai, bj, i - ai]);
    if (i >= a.length || j >= b.length) break;
    let met = false;
    for (let step = 1; step <= NEARBY && !met; step += 1) {
      for (let di = 0; di <= step; di += 1) {
        if (i + di < a.length && j + step - di < b.length && a[i + di] === b[j + step - di]) {
          i += di;
          j += step - di;
          met = true;
          break;
        }
      }
    }
    if (met) continue;
    // Near the end of either list, what is left is one edit.
    if (a.length - i <= NEARBY || b.length - j <= NEARBY) break;
    return null;
  }
  return runs;
}

// The runs when `b` is `a` with pieces left out here and there and others put in: each piece
// of `b` is matched with its next occurrence in `a`. A document rewritten a batch of records
// at a time (records taken from all over the list and put together) differs so from its last
// text. Any matching gives edits that make `b`; this one is small for such a change.
function keptRuns(a: readonly Piece[], b: readonly Piece[]): Run[] {
  const places = new Map<Piece, number[]>();
  for (let i = a.length - 1; i >= 0; i -= 1) {
    const at = places.get(a[i]);
    if (at === undefined) places.set(a[i], [i]);
    else at.push(i);
  }
  const runs: Run[] = [];
  let i = 0;
  for (let j = 0; j < b.length; j += 1) {
    // Each piece's places, nearest last; those behind `i` are of no more use.
    const at = places.get(b[j]);
    while (at !== undefined && at.length > 0 && at[at.length - 1] < i) at.pop();
    if (at === undefined || at.length === 0) continue;
    const found = at.pop() as number;
    const last = runs[runs.length - 1];
    if (last !== undefined && last[0] + last[2] === found && last[1] + last[2] === j) last[2] += 1;
    else runs.push([found, j, 1]);
    i = found + 1;
  }
  return runs;
}

// The edits that turn `before` into `after`: few and small where few records changed.
export function textEdits(before: string, after: string): TextEdit[] {
  if (before === after) return [];
  const prefix = commonPrefix(before, after);
  const suffix = commonSuffix(before, after, Math.min(before.length, after.length) - prefix);
  const beforeEnd = before.length - suffix;
  const afterEnd = after.length - suffix;
  const whole: TextEdit = [prefix, beforeEnd - prefix, after.slice(prefix, afterEnd)];
  if (beforeEnd - prefix + (afterEnd - prefix) <= SMALL_MIDDLE) return [whole];

  // The middle widened to whole records, so that a record both texts keep reads the same in both.
  const start = prefix === 0 ? 0 : before.lastIndexOf(RECORD_BOUNDARY, prefix - 1) + 1;
  const boundary = before.indexOf(RECORD_BOUNDARY, beforeEnd);
  const widen = boundary < 0 ? 0 : boundary + 1 - beforeEnd;
  const a = pieces(before, start, beforeEnd + widen);
  const b = pieces(after, start, afterEnd + widen);
  const runs = nearbyRuns(a, b);
  if (runs === null) return [whole];
  return runEdits(start, a, b, runs);
}

// The edits that turn pieces `a`, found at `start` of the old text, into pieces `b`, keeping
// the runs both have.
function runEdits(start: number, a: readonly Piece[], b: readonly Piece[], runs: readonly Run[]): TextEdit[] {
  const edits: TextEdit[] = [];
  let at = start;
  let i = 0;
  let j = 0;
  for (const [ai, bj, length] of [...runs, [a.length, b.length, 0] as Run]) {
    let removed = 0;
    while (i < ai) removed += a[i++].length;
    const inserted = b.slice(j, bj).join("");
    if (removed > 0 || inserted.length > 0) edits.push([at, removed, inserted]);
    at += removed;
    for (let k = 0; k < length; k += 1) at += a[i++].length;
    j = bj + length;
  }
  return edits;
}

// The same for two texts held as pieces: the pieces are compared (mostly the very same
// strings, so by identity), and neither text is joined. Null when the edits would insert more
// than `maxInsert` units: the pieces to insert are then not read at all.
export function pieceEdits(before: PieceText, after: PieceText, maxInsert = Infinity): TextEdit[] | null {
  const [a, b] = [before.pieces, after.pieces];
  const { head, changedA, changedB, runs } = alignPieces(a, b);
  let inserted = 0;
  for (const piece of changedB) inserted += piece.length;
  for (const [, bj, length] of runs) for (let k = bj; k < bj + length; k += 1) inserted -= changedB[k].length;
  let at = 0;
  for (let i = 0; i < head; i += 1) at += a[i].length;
  return inserted > maxInsert ? null : runEdits(at, changedA, changedB, runs);
}

// How two lists of pieces match: the pieces both begin and end with, the pieces between, and
// the runs both keep of those (indices from `head`).
function alignPieces(
  a: readonly Piece[],
  b: readonly Piece[],
): { head: number; tail: number; changedA: Piece[]; changedB: Piece[]; runs: Run[] } {
  const { head, tail } = sameEnds(a, b);
  const changedA = a.slice(head, a.length - tail);
  const changedB = b.slice(head, b.length - tail);
  return { head, tail, changedA, changedB, runs: nearbyRuns(changedA, changedB) ?? keptRuns(changedA, changedB) };
}

// The edits between two texts held as pieces, of another form of those texts made piece by
// piece (a journal holds its sources' pieces escaped): the pieces are matched as they are,
// and the edits are made of their forms, `formsBefore` for `before`'s pieces and `form` of any
// piece of `after` that `before` has not. Also the forms of `after`'s pieces, in order.
export function formEdits(
  before: readonly Piece[],
  after: readonly Piece[],
  formsBefore: readonly Piece[],
  form: (piece: Piece) => Piece,
): { edits: TextEdit[]; formsAfter: Piece[] } {
  const { head, tail, runs } = alignPieces(before, after);
  const changedA = formsBefore.slice(head, before.length - tail);
  const changedB: Piece[] = new Array<Piece>(after.length - head - tail);
  for (const [ai, bj, length] of runs) for (let k = 0; k < length; k += 1) changedB[bj + k] = changedA[ai + k];
  for (let j = 0; j < changedB.length; j += 1) changedB[j] ??= form(after[head + j]);
  let at = 0;
  for (let i = 0; i < head; i += 1) at += formsBefore[i].length;
  const edits = runEdits(at, changedA, changedB, runs);
  return { edits, formsAfter: [...formsBefore.slice(0, head), ...changedB, ...formsBefore.slice(before.length - tail)] };
}

// The text the edits make of `before`; what the program does with them on its side.
export function applyTextEdits(before: string, edits: readonly TextEdit[]): string {
  let out = "";
  let from = 0;
  for (const [at, remove, insert] of edits) {
    out += before.slice(from, at) + insert;
    from = at + remove;
  }
  return out + before.slice(from);
}

// Roughly how many code units sending the edits takes.
export function editsSize(edits: readonly TextEdit[]): number {
  return edits.reduce((sum, [, , insert]) => sum + insert.length + 24, 0);
}

// How far on in the old text a piece is looked for, and how many places may differ, when a
// text held as one string is compared with pieces.
const NEAR_UNITS = 65536;
const MOST_PLACES = 1000;

// The same for a text still held as the string it was loaded as, `before`, and its new text in
// pieces (a document's first change after the start): each piece is looked for where it would
// stand in the string and, where it is not, the next few pieces a little further on. Neither
// text is joined. Null when the edits would insert more than `maxInsert` units, or differ in
// more places than a few.
export function stringPieceEdits(before: string, after: PieceText, maxInsert = Infinity): TextEdit[] | null {
  const b = after.pieces;
  const edits: TextEdit[] = [];
  let inserted = 0;
  let at = 0;
  let j = 0;
  const edit = (remove: number, upTo: number): boolean => {
    const insert = b.slice(j, upTo).map(pieceString).join("");
    inserted += insert.length;
    edits.push([at, remove, insert]);
    at += remove;
    j = upTo;
    return inserted <= maxInsert && edits.length <= MOST_PLACES;
  };
  while (j < b.length) {
    const piece = pieceString(b[j]);
    if (before.startsWith(piece, at)) {
      at += piece.length;
      j += 1;
      continue;
    }
    let met = -1;
    let found = -1;
    for (let k = j + 1; k < b.length && k <= j + NEARBY && met < 0; k += 1) {
      const next = pieceString(b[k]);
      const p = next.length === 0 ? -1 : before.indexOf(next, at);
      if (p >= 0 && p - at <= NEAR_UNITS) [met, found] = [k, p];
    }
    // Not found near: the rest is one edit.
    if (met < 0) return edit(before.length - at, b.length) ? edits : null;
    if (!edit(found - at, met)) return null;
  }
  if (at < before.length && !edit(before.length - at, b.length)) return null;
  return edits;
}
