// Builds settled tasks for the task tests from a few fields.
import { readStoredTask, settleTask, type Task } from "./task";

export const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

export function makeTask(fields: Record<string, unknown>): Task {
  return settleTask(readStoredTask({ createdAt: 0, ...fields }, { now: 0, newId: () => "unused" }));
}
