// The tasks document's text, and the task lists read from texts. A year of planning is
// thousands of tasks and a few megabytes of text, so neither is made twice: the text is held
// as one piece per task, kept while the task is unchanged (a changed task is a new record),
// and the list a text was made from or read as is remembered with it.
import { flatText, PieceText, type DocText, type MadePiece } from "../../core/pieceText";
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

// The text of the list, exactly as JSON.stringify gives it.
export function taskDocumentText(tasks: readonly Task[]): PieceText {
  const pieces = ["[", ...tasks.map((task, i) => listedPiece(task, i === 0)), "]"];
  const text = new PieceText(pieces);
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
