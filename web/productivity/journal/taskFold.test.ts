import { describe, expect, it } from "vitest";
import { makeTask, taskDocumentText } from "../tasks/testing";
import type { Task } from "../tasks/public";
import { applyHistorySource } from "./historyFold";
import { copyJournal, emptyJournal, TASKS_SOURCE, type MomentsHistory } from "./momentsHistory";
import { prepareTaskFold } from "./taskFold";
import { focusSession, local } from "./testJournal";

const context = { now: local(2026, 3, 10, 12), newId: () => "new" };
const doneAt = local(2026, 3, 9, 17);

function task(id: string, fields: Record<string, unknown> = {}): Task {
  return makeTask({ id, title: id, plannedDate: local(2026, 3, 9), ...fields });
}

const done = (id: string) => task(id, { status: "completed", isCompleted: true, completedAt: doneAt });

// The journal after a save of the list `tasks`, folded into a copy as a save does.
function saved(journal: MomentsHistory, tasks: Task[]): MomentsHistory {
  const next = copyJournal(journal);
  const previous = next.sources[TASKS_SOURCE];
  next.sources[TASKS_SOURCE] = taskDocumentText(tasks);
  applyHistorySource(next, TASKS_SOURCE, previous, context);
  return next;
}

function started(tasks: Task[]): MomentsHistory {
  const journal = emptyJournal(local(2026, 3, 1));
  journal.sources[TASKS_SOURCE] = taskDocumentText(tasks);
  journal.focus = ["c", "d"].map((id) => focusSession({ id: `s-${id}`, taskID: id, taskTitle: id, startedAt: local(2026, 3, 9, 9), endedAt: local(2026, 3, 9, 9, 25) }));
  applyHistorySource(journal, TASKS_SOURCE, undefined, context, true);
  return journal;
}

describe("folding a change of the task list", () => {
  // Each change is made to the list the one before left; the events are those of every fold so far.
  it("gives the events of each change in a row, and forgets the tasks no longer listed", () => {
    let list = ["a", "b", "d", "e", "f", "g"].map((id) => task(id));
    list.splice(2, 0, done("c"));
    let journal = started(list);
    const replaced = (id: string, by: Task) => list.map((t) => (t.id === id ? by : t));
    const steps: Array<[string, () => Task[], () => void, string[], Array<string | null>]> = [
      ["a completed", () => replaced("a", done("a")), () => {}, ["c-complete", "a-complete"], ["c", "d"]],
      ["a reopened", () => replaced("a", task("a", { updatedAt: local(2026, 3, 10, 8) })), () => {}, ["c-complete", "a-complete", "a-reopen"], ["c", "d"]],
      ["c deleted", () => list.filter((t) => t.id !== "c"), () => {}, ["a-complete", "a-reopen"], [null, "d"]],
      ["z added done", () => [...list, done("z")], () => {}, ["a-complete", "a-reopen", "z-complete"], [null, "d"]],
      ["b moved to the end", () => [...list.filter((t) => t.id !== "b"), task("b", { plannedDate: null })], () => {}, ["a-complete", "a-reopen", "z-complete"], [null, "d"]],
      // An event the journal gained meanwhile from elsewhere, of a task not listed, goes at the next fold.
      [
        "d completed after an unlisted task's event came in",
        () => replaced("d", done("d")),
        () => journal.taskEvents.push({ id: "ghost-complete", taskID: "ghost", date: doneAt, kind: "complete", baseline: false }),
        ["a-complete", "a-reopen", "z-complete", "d-complete"],
        [null, "d"],
      ],
    ];
    for (const [name, change, meanwhile, events, focusTasks] of steps) {
      meanwhile();
      list = change();
      journal = saved(journal, list);
      expect(journal.taskEvents.map((event) => event.id.replace(/-[\d.]+$/, "")), name).toEqual(events);
      expect(journal.focus.map((session) => session.taskID), name).toEqual(focusTasks);
    }
  });

  // A fold that walked the list would read every task's id; a change is read by what changed,
  // after a fold as after the journal's list was prepared at the start.
  it.each([
    ["after a fold", (journal: MomentsHistory) => applyHistorySource(journal, TASKS_SOURCE, undefined, context, true)],
    ["after the start prepared it", (journal: MomentsHistory) => prepareTaskFold(journal, context)],
  ])("reads only the changed tasks of a long list %s", (_name, ready) => {
    let reads = 0;
    const counted = (t: Task): Task => {
      const id = t.id;
      return Object.defineProperty({ ...t }, "id", { enumerable: true, get: () => ((reads += 1), id) });
    };
    const list = Array.from({ length: 3000 }, (_, i) => counted(i % 3 === 0 ? done(`t${i}`) : task(`t${i}`)));
    const journal = emptyJournal(local(2026, 3, 1));
    journal.sources[TASKS_SOURCE] = taskDocumentText(list);
    ready(journal);
    const next = list.slice();
    next[1501] = counted(done("t1501"));
    const text = taskDocumentText(next);
    text.makePieces();
    const copy = copyJournal(journal);
    copy.sources[TASKS_SOURCE] = text;
    reads = 0;
    applyHistorySource(copy, TASKS_SOURCE, journal.sources[TASKS_SOURCE], context);
    expect(reads).toBeLessThan(20);
    expect(copy.taskEvents.map((event) => event.taskID)).toContain("t1501");
  });
});
