import { describe, expect, it } from "vitest";
import { createStore } from "../../shared/kit/store";
import { buildTaskSnapshot } from "./taskSnapshot";
import type { TaskState } from "./taskStore";
import { taskSummaryStore } from "./taskSummary";
import { local, makeTask } from "./testTasks";

const NOW = local(2026, 3, 10, 12);
const TODAY = local(2026, 3, 10);

function state(tasks: Array<Record<string, unknown>>, loadError: TaskState["loadError"] = null): TaskState {
  const list = tasks.map(makeTask);
  return { tasks: list, snapshot: buildTaskSnapshot(list, NOW), loadError };
}

describe("task summary", () => {
  it("counts today's open tasks, the active ones and the ones planned today", () => {
    const tasks = createStore(() =>
      state([
        { id: "a", plannedDate: TODAY },
        { id: "b", plannedDate: TODAY, status: "completed" },
        { id: "c", plannedDate: local(2026, 3, 1) },
        { id: "d" },
        { id: "e", plannedDate: TODAY, status: "archived" },
      ]),
    );
    expect(taskSummaryStore(tasks).getState()).toEqual({ loadError: false, openToday: 1, active: 3, scheduledToday: 2 });
  });

  it("keeps its object while the counts stay, and tells of a load error", () => {
    const tasks = createStore(() => state([{ id: "a", plannedDate: TODAY }]));
    const summary = taskSummaryStore(tasks);
    const first = summary.getState();
    tasks.setState(state([{ id: "b", plannedDate: TODAY }]));
    expect(summary.getState()).toBe(first);
    tasks.setState(state([], "workflow.loadError"));
    expect(summary.getState()).toEqual({ loadError: true, openToday: 0, active: 0, scheduledToday: 0 });
  });
});
