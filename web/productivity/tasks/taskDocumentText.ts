// The stored text of the task list: the text JSON.stringify gives for the whole list, made
// from each task's own text. A task's text is kept while the task object lives, and a change
// makes a new object for the task it changes, so saving after a change serialises that task
// alone. Tasks are never changed in place.
import type { Task } from "./task";

const texts = new WeakMap<Task, string>();

export function taskListText(tasks: readonly Task[]): string {
  const parts = new Array<string>(tasks.length);
  for (let i = 0; i < tasks.length; i++) {
    const task = tasks[i];
    let text = texts.get(task);
    if (text === undefined) {
      text = JSON.stringify(task);
      texts.set(task, text);
    }
    parts[i] = text;
  }
  return `[${parts.join(",")}]`;
}
