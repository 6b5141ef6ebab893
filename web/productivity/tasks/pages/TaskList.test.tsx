// Which task rows the Tasks page draws again when the task list changes: a row is drawn again
// for a change of its own task only, never for a change elsewhere in the list.
import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTask } from "../testTasks";
import { resetPages, seedTasks } from "../testPages";
import type { Task } from "../task";
import { TasksPage } from "./TasksPage";

const drawn = vi.hoisted(() => [] as string[]);

// Each drawing of a row is noted by its task's title.
vi.mock("../row/TaskRow", () => ({
  TaskRow: ({ task }: { task: Task }) => {
    drawn.push(task.title);
    return <div className="task-row">{task.title}</div>;
  },
}));

const DAY = 86400e3;

function tasks(): Task[] {
  const now = Date.now();
  return [
    ...Array.from({ length: 5 }, (_, i) => makeTask({ id: `late-${i}`, title: `Late ${i}`, plannedDate: now - 3 * DAY, sortOrder: i })),
    ...Array.from({ length: 5 }, (_, i) => makeTask({ id: `later-${i}`, title: `Later ${i}`, plannedDate: now + 3 * DAY, sortOrder: 5 + i })),
  ];
}

beforeEach(() => {
  resetPages("en");
  drawn.length = 0;
});

describe("the rows of the Tasks page", () => {
  it.each([
    ["a new list holding the same tasks", (list: Task[]) => [...list], []],
    ["one task renamed", (list: Task[]) => list.map((t) => (t.id === "later-2" ? { ...t, title: "Later 2, renamed" } : t)), ["Later 2, renamed"]],
    [
      "a task of each group renamed",
      (list: Task[]) => list.map((t) => (t.id === "late-0" || t.id === "later-4" ? { ...t, title: `${t.title}!` } : t)),
      ["Late 0!", "Later 4!"],
    ],
  ])("after %s, draws again only the rows of changed tasks", (_name, change, expected) => {
    const list = tasks();
    seedTasks(list);
    render(<TasksPage />);
    expect(drawn).toHaveLength(list.length);
    drawn.length = 0;
    act(() => seedTasks(change(list)));
    expect(drawn.sort()).toEqual(expected);
  });
});
