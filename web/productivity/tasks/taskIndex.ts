// The tasks of a list by id, for one list of a row of lists each made from the one before by
// a few changes: a list's index is the index of an older list (shared, never changed) and the
// changes since, so that a change of one task among tens of thousands does not copy them all.
import type { Task } from "./task";

// Past this many changes since the shared index, the next list's index is made anew.
const MOST_CHANGES = 512;

export class TaskIndex {
  private constructor(
    private readonly base: ReadonlyMap<string, Task>,
    // A task of the changes, or null for a task no longer listed.
    private readonly changes: ReadonlyMap<string, Task | null>,
  ) {}

  static of(tasks: readonly Task[]): TaskIndex {
    return new TaskIndex(new Map(tasks.map((task) => [task.id, task])), new Map());
  }

  get(id: string): Task | undefined {
    const changed = this.changes.get(id);
    return changed === undefined ? this.base.get(id) : (changed ?? undefined);
  }

  has(id: string): boolean {
    return this.get(id) !== undefined;
  }

  *keys(): IterableIterator<string> {
    for (const id of this.base.keys()) if (this.has(id)) yield id;
    for (const [id, task] of this.changes) if (task !== null && !this.base.has(id)) yield id;
  }

  // The index of `tasks`, which is the list of this index without `removed` and with `added`.
  with(removed: readonly Task[], added: readonly Task[], tasks: readonly Task[]): TaskIndex {
    if (this.changes.size + removed.length + added.length > MOST_CHANGES) return TaskIndex.of(tasks);
    const changes = new Map(this.changes);
    for (const task of removed) changes.set(task.id, null);
    for (const task of added) changes.set(task.id, task);
    return new TaskIndex(this.base, changes);
  }
}
