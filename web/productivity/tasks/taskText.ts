// The tasks document's text, and the task lists read from texts. A year of planning is
// thousands of tasks and a few megabytes of text, so neither is made twice: the text is held
// as one piece per task, kept while the task is unchanged (a changed task is a new record),
// and the list a text was made from or read as is remembered with it.
import { rewriteStepSize } from "../../core/documents";
import { nextTask } from "../../core/nextTask";
import { flatText, jsonStringBody, pieceString, PieceText, type DocText, type MadePiece, type Piece, type TextEdit } from "../../core/pieceText";
import { PrefixSums } from "../../core/prefixSums";
import { sameEnds } from "../../core/sameEnds";
import { readTaskDocument, type Task, type TaskReadContext } from "./task";

// A task's text in the list, with the comma before it but for the first, so that the list's
// pieces all differ and two lists are matched task by task. It is made each time it is read:
// the task is held anyway, and keeping its text too would be half a kilobyte more per task.
// An edit reads only the changed tasks' pieces; the whole list is read only when it is sent
// whole or compared once with the text on disk. A task is never changed in place.
class TaskPiece implements MadePiece {
  readonly length: number;

  constructor(
    private readonly task: Task,
    private readonly lead: string,
  ) {
    this.length = this.toString().length;
  }

  toString(): string {
    return this.lead + JSON.stringify(this.task);
  }
}

// The same task gives the same piece, so pieces are compared by identity.
const listedPieces = new WeakMap<Task, TaskPiece>();
const firstPieces = new WeakMap<Task, TaskPiece>();

function listedPiece(task: Task, first: boolean): TaskPiece {
  const made = first ? firstPieces : listedPieces;
  let piece = made.get(task);
  if (piece === undefined) {
    piece = new TaskPiece(task, first ? "" : ",");
    made.set(task, piece);
  }
  return piece;
}

// The last three texts and their lists. A save of the list folds the previous text and the new
// one into the moments journal, and the next save's previous text is this save's new one; the
// third keeps that so when the journal still held a text from disk the pieces did not give,
// which is read again at the first save, after the new text was made.
// What other readers take from a list (ids, completion and its time, plans) does not depend
// on the time of reading.
const known: { text: DocText; tasks: Task[] | null }[] = [];

function remember(text: DocText, tasks: Task[] | null): void {
  // A list is remembered with its newest text: the one it was read from (a text from disk, now
  // held in pieces) is let go.
  const others = known.filter((entry) => tasks === null || entry.tasks !== tasks);
  known.length = 0;
  known.push({ text, tasks }, ...others);
  known.length = Math.min(known.length, 3);
}

// The text a list was read from, once nothing holds that text any more (an older version's
// text rewritten as this version's): remembered, it would hold megabytes for nothing.
export function forgetTaskText(text: DocText): void {
  const others = known.filter((entry) => entry.text !== text);
  known.length = 0;
  known.push(...others);
}

const listPieces = (tasks: readonly Task[]): Piece[] => ["[", ...tasks.map((task, i) => listedPiece(task, i === 0)), "]"];

// The texts made by `taskDocumentText`, with their lists: one piece per task, between the
// list's brackets.
const listTexts = new WeakMap<PieceText, readonly Task[]>();

// The pieces of `tasks` made from those of `text`, a list text made here, when the two lists
// differ only after their first task: the pieces of the changed stretch are put in place of
// the old ones, and no other task is looked at. Null otherwise.
function piecesFrom(text: PieceText, tasks: readonly Task[]): Piece[] | null {
  const before = listTexts.get(text);
  if (before === undefined) return null;
  const { head, tail } = sameEnds(before, tasks);
  if (head === 0) return null;
  const pieces = text.pieces;
  const changed = tasks.slice(head, tasks.length - tail).map((task) => listedPiece(task, false));
  return pieces.slice(0, head + 1).concat(changed, pieces.slice(pieces.length - 1 - tail));
}

// The text of the list, exactly as JSON.stringify gives it; made from the pieces of `from`
// where that is a text made here of a list before a change.
export function taskDocumentText(tasks: readonly Task[], from?: DocText): PieceText {
  const text = new PieceText((from instanceof PieceText ? piecesFrom(from, tasks) : null) ?? listPieces(tasks));
  listTexts.set(text, tasks);
  remember(text, tasks as Task[]);
  return text;
}

// The task list of a text, or null when there is none or it does not read as one. The list
// may be shared with other readers: it must not be changed.
export function readTaskText(text: DocText | undefined, context: TaskReadContext): Task[] | null {
  if (text === undefined) return null;
  const read = known.find((entry) => entry.text === text);
  if (read) return read.tasks;
  let tasks: Task[] | null;
  try {
    tasks = readTaskDocument(JSON.parse(flatText(text)), context);
  } catch {
    tasks = null;
  }
  remember(text, tasks);
  return tasks;
}

// Makes the pieces of a long list ahead, a slice at a time once the start is over, so
// the first change does not make them all while the person waits; then hands the list's text
// in pieces to `ready`.
export function prepareTaskTexts(tasks: readonly Task[], ready: (text: PieceText) => void, delayMs = 2000, slice = 500): void {
  let at = 0;
  const next = () => {
    for (const end = Math.min(tasks.length, at + slice); at < end; at += 1) listedPiece(tasks[at], at === 0);
    if (at < tasks.length) setTimeout(next, 0);
    else ready(taskDocumentText(tasks));
  };
  setTimeout(next, delayMs);
}

// How many older records' lengths within a JSON string are measured in one task of the page.
const measureSlice = 2000;

// A text of the list in the middle of a rewrite (see `rewriteSteps`): what comes before the
// records, each record's piece (with what lies before it, but for the first) and the task it
// reads as, in the text's order, and what comes after them.
interface ListLayout {
  readonly lead: string;
  readonly pieces: readonly Piece[];
  readonly tasks: readonly Task[];
  readonly tail: string;
}

// The layouts of the texts a rewrite made, worked out only when a change needs one.
const layouts = new WeakMap<PieceText, () => ListLayout>();

// The text of the list `sorted` to save when the stored text is `stored`. In the middle of a
// rewrite that is the stored text with the changed tasks' records written anew where they
// stand (this version's records of added tasks at its end), so that the change is written as
// its own few edits rather than as the rest of the rewrite; the rewrite then goes on from it.
export function taskTextFor(stored: DocText | undefined, sorted: readonly Task[]): PieceText {
  const layout = stored instanceof PieceText ? layouts.get(stored)?.() : undefined;
  if (layout === undefined) return taskDocumentText(sorted, stored);
  const wanted = new Set(sorted);
  const byId = new Map(sorted.map((task) => [task.id, task]));
  const pieces: Piece[] = [];
  const tasks: Task[] = [];
  const put = (task: Task, piece: Piece | null) => {
    const first = pieces.length === 0;
    // A record kept as it stands loses what lay before it when it becomes the first.
    if (piece === null || (first && piece !== layout.pieces[0])) piece = typeof piece === "string" ? piece.slice(piece.indexOf("{")) : listedPiece(task, first);
    pieces.push(piece);
    tasks.push(task);
    wanted.delete(task);
  };
  layout.tasks.forEach((task, i) => {
    if (wanted.has(task)) put(task, layout.pieces[i]);
    else {
      const changed = byId.get(task.id);
      if (changed !== undefined && wanted.has(changed)) put(changed, null);
    }
  });
  for (const task of sorted) if (wanted.has(task)) put(task, null);
  const text = new PieceText([layout.lead, ...pieces, layout.tail]);
  layouts.set(text, () => ({ lead: layout.lead, pieces, tasks, tail: layout.tail }));
  remember(text, sorted as Task[]);
  return text;
}

// The texts that take a list's text as an older version wrote it (another order of the
// records or of their fields, fields since added) to this version's, `sorted`'s text, in
// batches of about `slice` units of new text: each takes this version's records of the next
// tasks in order out of the older text and puts them behind those already taken. Every one
// holds each task once, so it reads as the same list. The first is the older text itself,
// cut at its records (`records`, where `read[i]` was read from `records[i]`); the last is
// the list's own text. Each step is made from the one before by its edits, found from the
// lengths of the records left (kept as running sums), so a step costs its batch, not the
// list: its pieces are made only if they are read.
export async function rewriteSteps(
  text: string,
  records: ReadonlyArray<readonly [number, number]>,
  read: readonly Task[],
  sorted: readonly Task[],
  slice = rewriteStepSize(text.length),
): Promise<{ from: PieceText; steps: Iterable<PieceText> } | null> {
  const n = records.length;
  if (n === 0 || read.length !== n) return null;
  // Each older record is one piece with what lay before it (but for the first), so that every
  // step holds the records left in the same pieces and the next step's edits find them again.
  const pieces = records.map(([start, end], i) => text.slice(i === 0 ? start : records[i - 1][1], end));
  const layout = { lead: text.slice(0, records[0][0]), pieces, tasks: read, tail: text.slice(records[n - 1][1]) };
  return stepsFrom(layout, sorted, slice);
}

// The rest of a rewrite from a text a change made in the middle of one (see `taskTextFor`), to
// the text of the list it reads as; null when the text is none of those.
export function rewriteFrom(text: PieceText): Promise<{ from: PieceText; steps: Iterable<PieceText> } | null> {
  const layout = layouts.get(text)?.();
  const sorted = known.find((entry) => entry.text === text)?.tasks;
  return layout === undefined || !sorted ? Promise.resolve(null) : stepsFrom(layout, sorted, rewriteStepSize(text.length), text);
}

async function stepsFrom(
  layout: ListLayout,
  sorted: readonly Task[],
  slice: number,
  given?: PieceText,
): Promise<{ from: PieceText; steps: Iterable<PieceText> } | null> {
  const { lead, pieces: kept, tasks: read, tail } = layout;
  const n = kept.length;
  const rawIndex = new Map(read.map((task, i) => [task, i]));
  if (n === 0 || read.length !== n || sorted.length !== n || !sorted.every((task) => rawIndex.has(task))) return null;
  // The first older record, behind this version's records, needs a comma before it.
  const firstBehind = typeof kept[0] === "string" ? "," + kept[0] : listedPiece(read[0], false);
  // Where each older record's task stands in `sorted`: it is taken at the step that reaches it.
  const place = new Int32Array(n);
  sorted.forEach((task, t) => (place[rawIndex.get(task) as number] = t));
  // The records' lengths, and within a JSON string (as the journal holds the list), measured
  // a slice at a time.
  const inString = (part: Piece) => jsonStringBody(pieceString(part)).length;
  const lengths = new PrefixSums(kept.map((record) => record.length));
  const stringLengths = new Float64Array(n);
  for (let i = 0; i < n; i += 1) {
    stringLengths[i] = inString(kept[i]);
    if ((i + 1) % measureSlice === 0) await nextTask();
  }
  const stringSums = new PrefixSums(stringLengths);

  const layoutAt = (moved: number) => (): ListLayout => {
    const pieces: Piece[] = [];
    const tasks: Task[] = [];
    for (let t = 0; t < moved; t += 1) {
      pieces.push(listedPiece(sorted[t], t === 0));
      tasks.push(sorted[t]);
    }
    for (let i = 0; i < n; i += 1) {
      if (place[i] < moved) continue;
      pieces.push(i > 0 || moved === 0 ? kept[i] : firstBehind);
      tasks.push(read[i]);
    }
    return { lead, pieces, tasks, tail };
  };
  const piecesAt = (moved: number) => (): Piece[] => [lead, ...layoutAt(moved)().pieces, tail];
  const from = given ?? new PieceText(piecesAt(0)());
  layouts.set(from, layoutAt(0));
  remember(from, sorted as Task[]);

  function* steps(): Generator<PieceText> {
    let last = from;
    let moved = 0;
    // This version's records so far: their length, and within a JSON string.
    let newLength = 0;
    let newInString = 0;
    while (moved < n) {
      const before = moved;
      const added: Piece[] = [];
      const taken: number[] = [];
      for (let size = 0; moved < n && size < slice; moved += 1) {
        const piece = listedPiece(sorted[moved], moved === 0);
        added.push(piece);
        size += piece.length;
        taken.push(rawIndex.get(sorted[moved]) as number);
      }
      const batch = added.join("");
      // The first older record carries a comma while this version's records stand before it.
      const firstComma = before > 0 && place[0] >= before ? 1 : 0;
      const firstStays = place[0] >= moved;
      const start = lead.length + newLength;
      const stringStart = inString(lead) + newInString;
      const edits: TextEdit[] = [];
      const stringEdits: TextEdit[] = [];
      const comma = before === 0 && firstStays ? "," : "";
      const batchInString = jsonStringBody(batch);
      edits.push([start, 0, batch + comma]);
      stringEdits.push([stringStart, 0, batchInString + comma]);
      for (const i of taken.sort((a, b) => a - b)) {
        const shift = i === 0 ? 0 : firstComma;
        edits.push([start + lengths.before(i) + shift, kept[i].length + (i === 0 ? firstComma : 0), ""]);
        stringEdits.push([stringStart + stringSums.before(i) + shift, stringLengths[i] + (i === 0 ? firstComma : 0), ""]);
      }
      const done = moved === n;
      if (done) {
        // The list's own text: this version's brackets around its records.
        const lastLength = last.length;
        const lastInString = stringStart + stringSums.total + firstComma + inString(tail);
        if (lead !== "[") {
          edits.unshift([0, lead.length, "["]);
          stringEdits.unshift([0, inString(lead), "["]);
        }
        if (tail !== "]") {
          edits.push([lastLength - tail.length, tail.length, "]"]);
          stringEdits.push([lastInString - inString(tail), inString(tail), "]"]);
        }
      }
      for (const i of taken) {
        lengths.add(i, -kept[i].length);
        stringSums.add(i, -stringLengths[i]);
      }
      newLength += batch.length;
      newInString += batchInString.length;
      const make = done ? () => listPieces(sorted) : piecesAt(moved);
      const step = PieceText.derived(make, { from: last, edits: joinEdits(edits), inString: joinEdits(stringEdits), added });
      if (!done) layouts.set(step, layoutAt(moved));
      remember(step, sorted as Task[]);
      last = step;
      yield step;
    }
  }
  return { from, steps: steps() };
}

// Edits in ascending order with those that touch joined into one (a batch of records next to
// each other taken out, a batch put in where a record is taken out), and none that changes nothing.
function joinEdits(edits: readonly TextEdit[]): TextEdit[] {
  const out: TextEdit[] = [];
  for (const edit of [...edits].sort((a, b) => a[0] - b[0])) {
    const last = out[out.length - 1];
    if (last !== undefined && last[0] + last[1] === edit[0]) out[out.length - 1] = [last[0], last[1] + edit[1], last[2] + edit[2]];
    else if (edit[1] > 0 || edit[2].length > 0) out.push([...edit]);
  }
  return out;
}
