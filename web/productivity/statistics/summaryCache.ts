// The last summary the page made and what it was made from. A summary walks the whole journal
// and task list (a year of them takes a good part of a visit); a visit made with the same
// journal and stores, the same day and within the page's own refresh interval shows it again.
// Any change of what it was made from makes a new one, so a change is never shown stale; the
// time alone moves it on no later than the open page itself would.
import { startOfDay, type Instant } from "../../shared/day/calendarMath";

export interface SummaryCache<T> {
  // `inputs` are compared one by one by identity: pass every value the summary is made from.
  get(inputs: readonly unknown[], now: Instant, build: () => T): T;
}

export function summaryCache<T>(freshForMs: number): SummaryCache<T> {
  let last: { inputs: readonly unknown[]; now: Instant; value: T } | null = null;
  const fresh = (inputs: readonly unknown[], now: Instant) =>
    last !== null &&
    last.inputs.length === inputs.length &&
    last.inputs.every((input, i) => Object.is(input, inputs[i])) &&
    now >= last.now &&
    now - last.now < freshForMs &&
    startOfDay(now) === startOfDay(last.now);
  return {
    get(inputs, now, build) {
      if (fresh(inputs, now)) return (last as { value: T }).value;
      const value = build();
      last = { inputs: [...inputs], now, value };
      return value;
    },
  };
}
