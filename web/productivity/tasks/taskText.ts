// The tasks document's text, and the task lists read from texts. A year of planning is
// thousands of tasks and a few megabytes of text, so neither is made twice: the text is
// joined from each task's own text, kept while the task is unchanged (a changed task is a new
// record), and the list a text was made from or read as is remembered with it.
import { readTaskDocument, type Task, type TaskReadContext } from "./task";

const recordTexts = new WeakMap<Task, string>();

function recordText(task: Task): string {
  let text = recordTexts.get(task);
  if (text === undefined) {
    text = JSON.stringify(task);
    recordTexts.set(task, text);
  }
  return text;
}

// The last two texts and their lists. A save of the list folds the previous text and the new
// one into the moments journal, and the next save's previous text is this save's new one.
// What other readers take from a list (ids, completion and its time, plans) does not depend
// on the time of reading.
const known: { text: string; tasks: Task[] | null }[] = [];

function remember(text: string, tasks: Task[] | null): void {
  known.unshift({ text, tasks });
  known.length = Math.min(known.length, 2);
}

// The text of the list, exactly as JSON.stringify gives it.
export function taskDocumentText(tasks: Task[]): string {
  const parts = tasks.map(recordText);
  // The brackets go into the first and last parts: the join then gives one flat string, where
  // adding them around it would give a pair of strings to be copied into one at its first read.
  if (parts.length > 0) {
    parts[0] = `[${parts[0]}`;
    parts[parts.length - 1] = `${parts[parts.length - 1]}]`;
  }
  const text = parts.length > 0 ? parts.join(",") : "[]";
  remember(text, tasks);
  return text;
}

// The task list of a text, or null when there is none or it does not read as one. The list
// may be shared with other readers: it must not be changed.
export function readTaskText(text: string | undefined, context: TaskReadContext): Task[] | null {
  if (text === undefined) return null;
  const read = known.find((entry) => entry.text === text);
  if (read) return read.tasks;
  let tasks: Task[] | null;
  try {
    tasks = readTaskDocument(JSON.parse(text), context);
  } catch {
    tasks = null;
  }
  remember(text, tasks);
  return tasks;
}

// Makes the record texts of a long list ahead, a slice at a time once the start is over, so
// the first change does not make them all while the person waits.
export function prepareTaskTexts(tasks: readonly Task[], delayMs = 2000, slice = 500): void {
  let at = 0;
  const next = () => {
    for (const end = Math.min(tasks.length, at + slice); at < end; at += 1) recordText(tasks[at]);
    if (at < tasks.length) setTimeout(next, 0);
  };
  setTimeout(next, delayMs);
}
